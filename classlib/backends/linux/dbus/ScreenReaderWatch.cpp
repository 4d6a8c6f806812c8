#include "classlib/backends/linux/dbus/ScreenReaderWatch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "classlib/backends/linux/dbus/DBusWire.h"

namespace classlib::linuxdesktop::dbus {
namespace {

constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kLauncher = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The two switches; either one on means an assistive technology listens.
constexpr const char* kSwitches[] = {"IsEnabled", "ScreenReaderEnabled"};

// A line of the authentication exchange is short; a longer one is not from
// a bus.
constexpr std::size_t kLongestLine = 4096;

// Where the session bus listens: the address the session gives, or the
// socket a systemd user session keeps in the runtime directory.
std::vector<std::string> SessionBusSockets() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return UnixSocketPaths(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) return {};
    return {path};
}

int Connect(BridgeLoop& loop, const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                               (path.front() == '\0' ? 0 : 1));
    // A local socket connects at once or not at all (a full backlog is
    // a bus too busy to bother).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    const int reachable = loop.adopt(fd);
    if (reachable < 0) ::close(fd);
    return reachable;
}

std::string Bytes(const MethodCall& call, std::uint32_t serial) {
    const std::vector<std::uint8_t> bytes = Encode(call, serial);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::unique_ptr<ScreenReaderWatch> ScreenReaderWatch::start(BridgeLoop& loop, std::function<void()> wanted) {
    for (const std::string& path : SessionBusSockets()) {
        const int fd = Connect(loop, path);
        if (fd >= 0) return std::unique_ptr<ScreenReaderWatch>(new ScreenReaderWatch(loop, fd, std::move(wanted)));
    }
    return nullptr;
}

ScreenReaderWatch::ScreenReaderWatch(BridgeLoop& loop, int fd, std::function<void()> wanted)
    : loop_(loop), fd_(fd), wanted_(std::move(wanted)) {
    // The EXTERNAL mechanism: the bus checks the socket's credentials
    // against the user id we name, in hex of its decimal digits.
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(::getuid()));
    constexpr const char* kHex = "0123456789abcdef";
    std::string hex;
    for (const char* c = uid; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n");
}

ScreenReaderWatch::~ScreenReaderWatch() { stop(); }

void ScreenReaderWatch::stop() {
    watch_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    phase_ = Phase::Done;
}

void ScreenReaderWatch::watchFor(int conditions) {
    if (fd_ < 0 || conditions == watching_) return;
    watch_.reset();
    watching_ = conditions;
    watch_ = loop_.watch(fd_, static_cast<short>(conditions), [this] { onReady(); });
}

void ScreenReaderWatch::send(const std::string& bytes) {
    out_ += bytes;
    flush();
}

void ScreenReaderWatch::flush() {
    while (!out_.empty() && fd_ >= 0) {
        const ssize_t written = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (written <= 0) return stop();
        out_.erase(0, static_cast<std::size_t>(written));
    }
    watchFor(out_.empty() ? BridgeReadable : BridgeReadable | BridgeWritable);
}

void ScreenReaderWatch::onReady() {
    // The callback may end the watch's work; what it owns stays alive until
    // the watch object itself goes.
    flush();
    if (fd_ >= 0) read();
}

void ScreenReaderWatch::read() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) return stop();
        in_.append(buffer, static_cast<std::size_t>(got));
    }
    if (phase_ == Phase::Authenticating) {
        const std::size_t end = in_.find("\r\n");
        if (end == std::string::npos) {
            if (in_.size() > kLongestLine) stop();
            return;
        }
        const std::string line = in_.substr(0, end);
        in_.erase(0, end + 2);
        if (line.rfind("OK ", 0) != 0) return stop();
        authenticated();
    }
    while (phase_ == Phase::Talking) {
        const std::optional<std::size_t> length = MessageLength(in_);
        if (!length) return stop();
        if (*length == 0 || in_.size() < *length) return;
        const std::optional<Message> message = Decode(std::string_view(in_).substr(0, *length));
        if (!message) return stop();
        in_.erase(0, *length);
        handle(*message);
    }
}

void ScreenReaderWatch::authenticated() {
    phase_ = Phase::Talking;
    std::string bytes = "BEGIN\r\n";
    bytes += Bytes({kBusName, kBusPath, kBusName, "Hello", {}, 0}, ++serial_);
    // The launcher announces a switch it turns, and the bus a launcher that
    // starts (one started by somebody else: we never start it).
    const std::string changed = std::string("type='signal',interface='") + kProperties +
                                "',member='PropertiesChanged',path='" + kLauncherPath + "',arg0='" + kStatus + "'";
    const std::string appeared = std::string("type='signal',sender='") + kBusName + "',interface='" + kBusName +
                                 "',member='NameOwnerChanged',arg0='" + kLauncher + "'";
    for (const std::string& rule : {changed, appeared})
        bytes += Bytes({kBusName, kBusPath, kBusName, "AddMatch", {rule}, kNoReplyExpected}, ++serial_);
    send(bytes);
    askStatus();
}

void ScreenReaderWatch::askStatus() {
    std::string bytes;
    firstStatusCall_ = serial_ + 1;
    for (const char* name : kSwitches)
        bytes += Bytes({kLauncher, kLauncherPath, kProperties, "Get", {kStatus, name}, kNoAutoStart}, ++serial_);
    send(bytes);
}

void ScreenReaderWatch::handle(const Message& message) {
    bool on = false;
    if (message.type == MessageType::MethodReturn && message.replySerial >= firstStatusCall_ &&
        message.replySerial < firstStatusCall_ + std::size(kSwitches)) {
        on = message.variantBool.value_or(false);
    } else if (message.type == MessageType::Signal && message.member == "PropertiesChanged" &&
               message.interface == kProperties && message.path == kLauncherPath && !message.strings.empty() &&
               message.strings[0] == kStatus) {
        for (const char* name : kSwitches) {
            const auto it = message.booleans.find(name);
            on = on || (it != message.booleans.end() && it->second);
        }
    } else if (message.type == MessageType::Signal && message.member == "NameOwnerChanged" &&
               message.sender == kBusName && message.strings.size() == 3 && message.strings[0] == kLauncher &&
               !message.strings[2].empty()) {
        askStatus();
    }
    if (!on) return;
    stop();
    // Last: the callee may destroy this watch.
    std::function<void()> wanted = std::move(wanted_);
    wanted();
}

}  // namespace classlib::linuxdesktop::dbus
