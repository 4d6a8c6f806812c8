#pragma once
// The D-Bus wire format, as much of it as the program needs to ask the
// session bus one question: method calls with string arguments out, and
// replies and signals in, read into plain values. No library: libdbus (and
// the dozen libraries under it) would cost every start-up what only a
// screen reader's user needs.
//
// Messages go out in little-endian order and are read in either order.
// A reader that meets anything it does not understand says so (a false
// return); nothing here trusts the other side's lengths.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace classlib::linuxdesktop::dbus {

enum class MessageType : std::uint8_t { Invalid = 0, MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

// Flags of a method call: no answer wanted, and "do not start the service
// that owns the destination name if nobody owns it yet".
inline constexpr std::uint8_t kNoReplyExpected = 0x1;
inline constexpr std::uint8_t kNoAutoStart = 0x2;

struct MethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::vector<std::string> arguments;  // each a string ('s')
    std::uint8_t flags = 0;
};

// The bytes of `call` as message number `serial` (never 0).
[[nodiscard]] std::vector<std::uint8_t> Encode(const MethodCall& call, std::uint32_t serial);

// What the program reads from a message: its header, and from the body the
// leading string arguments and the boolean properties of the first a{sv}
// (a variant that holds another type is skipped).
struct Message {
    MessageType type = MessageType::Invalid;
    std::uint32_t serial = 0;
    std::uint32_t replySerial = 0;
    std::string path;
    std::string interface;
    std::string member;
    std::string errorName;
    std::string sender;
    std::string signature;
    std::vector<std::string> strings;
    // For a reply whose body is one variant: the boolean it holds, if any.
    std::optional<bool> variantBool;
    std::map<std::string, bool> booleans;
};

// How many bytes the message at the front of `bytes` takes, once its fixed
// header (16 bytes) is there; 0 when more bytes are needed to know;
// nullopt when the bytes cannot start a message.
[[nodiscard]] std::optional<std::size_t> MessageLength(std::string_view bytes);

// Reads one whole message (exactly MessageLength bytes); nullopt if it is
// malformed.
[[nodiscard]] std::optional<Message> Decode(std::string_view bytes);

// The places a session bus address names, in the order given: "unix:path="
// and "unix:abstract=" entries (an abstract name starts with '\0'), with
// their %-escapes undone. Other transports are left out.
[[nodiscard]] std::vector<std::string> UnixSocketPaths(std::string_view address);

}  // namespace classlib::linuxdesktop::dbus
