/*
 * Writes and reads D-Bus messages as bytes, and picks socket paths out of a bus address. Encode
 * lays out a method call whose arguments are all strings; MessageLength tells a receiver how many
 * bytes the next message takes, and Decode accepts exactly that many. Both directions rest on
 * offsets counted from the message's first byte, because padding depends on them. Signatures drive
 * the reading: TypeEnd finds where a type stops, and the Reader steps over values that no caller
 * keeps. Malformed input ends in false, npos or an empty optional, which Decode passes on as no
 * message at all.
 */
#include "classlib/backends/linux/dbus/DBusWire.h"

#include <utility>

namespace classlib::linuxdesktop::dbus {
namespace {

// The header fields a message may carry (the D-Bus message format, its
// header field codes).
enum Field : std::uint8_t {
    // These numbers go onto the wire and are compared with what arrives, so they can't be
    // renumbered.
    kPath = 1,
    kInterface = 2,
    kMember = 3,
    kErrorName = 4,
    kReplySerial = 5,
    // Encode writes this one, but Decode has no place for it and steps over it like an unknown
    // field.
    kDestination = 6,
    kSender = 7,
    kSignature = 8,
};

// A message larger than this is not one the program asked for; reading
// stops rather than buffering it.
constexpr std::size_t kLargestMessage = 16u << 20;
// Types nest (variants in arrays in variants); D-Bus allows 64
// levels, the program needs three.
constexpr int kDeepestNesting = 64;

// Integer division drops the remainder: 13 to 8 gives 20 / 8 * 8 = 16, while 16 stays 16.
constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Builds little-endian bytes. Alignment is relative to the writer's own start, so a separately
// written body stays valid only if it is appended at a multiple of 8.
class Writer {
public:
    void Byte(std::uint8_t v) { bytes_.push_back(v); }
    void Align(std::size_t to) {
        while (bytes_.size() % to != 0) bytes_.push_back(0);
    }
    // Pads first, so callers needn't align, then puts the low byte first: 300 becomes 2C 01 00 00.
    void U32(std::uint32_t v) {
        Align(4);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    // The length leaves out the closing zero: "ab" is 2 as four bytes, then a, b, 0.
    void String(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }
    // Unlike a string, a signature has a one-byte length and so needs no padding before it.
    void Signature(std::string_view s) {
        Byte(static_cast<std::uint8_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }
    // Overwrites four bytes that must already have been written; it neither aligns nor grows the
    // buffer.
    void PutU32At(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // A field is a struct of a code and a variant, hence the 8-byte start. Code and one-letter
    // signature take 4 bytes together, so a string's length follows without padding.
    void Field(Field code, char type, std::string_view value) {
        Align(8);
        Byte(code);
        Signature(std::string_view(&type, 1));
        if (type == 'g')
            Signature(value);
        else
            String(value);
    }
    [[nodiscard]] std::size_t Size() const { return bytes_.size(); }
    // Leaves the writer without its bytes, so Size has to be asked before this.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Where the complete type that starts at sig[i] ends (one past it), or
// npos if the signature is malformed there.
std::size_t TypeEnd(std::string_view sig, std::size_t i, int depth = 0) {
    // The depth limit bounds the recursion, since the signature comes from the other side and
    // could be nothing but nested arrays.
    if (i >= sig.size() || depth > kDeepestNesting) return std::string_view::npos;
    switch (sig[i]) {
        // An array has no closing mark; it ends where its element type does. In "a{sv}" the braces
        // close at index 4, so the answer for index 0 is 5.
        case 'a': return TypeEnd(sig, i + 1, depth + 1);
        case '(':
        case '{': {
            const char close = sig[i] == '(' ? ')' : '}';
            std::size_t j = i + 1;
            while (j < sig.size() && sig[j] != close) {
                j = TypeEnd(sig, j, depth + 1);
                if (j == std::string_view::npos) return j;
            }
            // Refuses both a missing close and an empty pair such as "()".
            return j < sig.size() && j > i + 1 ? j + 1 : std::string_view::npos;
        }
        case 'y': case 'b': case 'n': case 'q': case 'i': case 'u': case 'x': case 't':
        case 'd': case 'h': case 's': case 'o': case 'g': case 'v':
            return i + 1;
        default: return std::string_view::npos;
    }
}

std::size_t Alignment(char type) {
    switch (type) {
        case 'n': case 'q': return 2;
        case 'b': case 'i': case 'u': case 'h': case 's': case 'o': case 'a': return 4;
        case 'x': case 't': case 'd': case '(': case '{': return 8;
        default: return 1;
    }
}

// 0 means that the size depends on the value itself; Skip then goes by the type's letter.
std::size_t FixedSize(char type) {
    switch (type) {
        case 'y': return 1;
        case 'n': case 'q': return 2;
        case 'b': case 'i': case 'u': case 'h': return 4;
        case 'x': case 't': case 'd': return 8;
        default: return 0;
    }
}

// Reads from a view it doesn't own, so the bytes must outlive it. Each read checks the bounds and
// answers false rather than going past the end; after a false, the position may already have
// moved, so the caller gives up on the message.
class Reader {
public:
    Reader(std::string_view bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

    [[nodiscard]] std::size_t Position() const { return pos_; }
    [[nodiscard]] bool AtEnd() const { return pos_ >= bytes_.size(); }
    void Limit(std::size_t end) { bytes_ = bytes_.substr(0, end); }

    bool Align(std::size_t to) {
        // The padding is stepped over without a look at its contents.
        const std::size_t next = RoundUp(pos_, to);
        if (next > bytes_.size()) return false;
        pos_ = next;
        return true;
    }
    bool U8(std::uint8_t& v) {
        if (pos_ + 1 > bytes_.size()) return false;
        v = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (!Align(4) || pos_ + 4 > bytes_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + static_cast<std::size_t>(i)]));
            // The first byte is shifted by 24 in big-endian order and by 0 in little-endian order.
            v |= byte << (big_ ? 8 * (3 - i) : 8 * i);
        }
        pos_ += 4;
        return true;
    }
    bool String(std::string& s) {
        std::uint32_t length = 0;
        // The length must be smaller than what is left, not equal, to leave room for the closing
        // zero: a length of 3 needs 4 bytes. Comparing with the remainder also avoids adding an
        // untrusted length to the position.
        if (!U32(length) || length >= bytes_.size() - pos_ || bytes_[pos_ + length] != '\0') return false;
        s.assign(bytes_.substr(pos_, length));
        pos_ += length + 1;
        return true;
    }
    bool Signature(std::string& s) {
        std::uint8_t length = 0;
        if (!U8(length) || length >= bytes_.size() - pos_ || bytes_[pos_ + length] != '\0') return false;
        s.assign(bytes_.substr(pos_, length));
        pos_ += length + 1u;
        return true;
    }
    // Steps over one value of the complete type at sig[i].
    bool Skip(std::string_view sig, std::size_t i, int depth = 0) {
        if (i >= sig.size() || depth > kDeepestNesting) return false;
        const char type = sig[i];
        if (const std::size_t size = FixedSize(type); size != 0) {
            if (!Align(Alignment(type)) || pos_ + size > bytes_.size()) return false;
            pos_ += size;
            return true;
        }
        std::string ignored;
        switch (type) {
            case 's': case 'o': return String(ignored);
            case 'g': return Signature(ignored);
            case 'v': {
                std::string inner;
                // The variant must hold exactly one complete type. An empty signature fails too,
                // as TypeEnd answers npos for it.
                if (!Signature(inner) || TypeEnd(inner, 0) != inner.size()) return false;
                return Skip(inner, 0, depth + 1);
            }
            case 'a': {
                std::uint32_t length = 0;
                // The padding up to the first element is there even when the array is empty, and
                // the length doesn't count it. If the element type is missing, the array's own
                // letter stands in until TypeEnd refuses the signature below.
                if (!U32(length) || !Align(Alignment(sig[i + 1 < sig.size() ? i + 1 : i])) ||
                    length > bytes_.size() - pos_)
                    return false;
                // Jumps over the elements as a block; they aren't checked one by one.
                pos_ += length;
                return TypeEnd(sig, i) != std::string_view::npos;
            }
            case '(':
            case '{': {
                if (!Align(8)) return false;
                const std::size_t end = TypeEnd(sig, i);
                if (end == std::string_view::npos) return false;
                // end is one past the closing mark, so the loop stops on the mark: in "(su)" end
                // is 4, members are read at 1 and 2, and 3 ends it.
                for (std::size_t j = i + 1; j + 1 < end; j = TypeEnd(sig, j))
                    if (!Skip(sig, j, depth + 1)) return false;
                return true;
            }
            default: return false;
        }
    }

    // An a{sv}: its boolean members into `out`, the rest skipped.
    bool BooleanProperties(std::map<std::string, bool>& out) {
        std::uint32_t length = 0;
        // The entries are 8-aligned, so this padding precedes even an empty array and isn't part
        // of its length.
        if (!U32(length) || !Align(8) || length > bytes_.size() - pos_) return false;
        const std::size_t end = pos_ + length;
        while (pos_ < end) {
            std::string key;
            std::string type;
            if (!Align(8) || !String(key) || !Signature(type) || TypeEnd(type, 0) != type.size()) return false;
            if (type == "b") {
                std::uint32_t value = 0;
                if (!U32(value)) return false;
                // A boolean takes four bytes on the wire. If a key comes twice, the later value
                // stays.
                out[key] = value != 0;
            } else if (!Skip(type, 0)) {
                return false;
            }
        }
        // An entry that ran past the announced length leaves the position beyond the end, and the
        // array is refused.
        return pos_ == end;
    }

private:
    std::string_view bytes_;
    bool big_;
    std::size_t pos_ = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Two hex digits must follow: "%2f" becomes 2 * 16 + 15 = 47, a slash. A percent sign
        // without them is kept as it stands.
        if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2])));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> Encode(const MethodCall& call, std::uint32_t serial) {
    // One 's' per argument, so two arguments give "ss"; with none, the signature field is left out
    // below.
    std::string signature(call.arguments.size(), 's');
    // The body is written apart because its length comes before it, in the header.
    Writer body;
    for (const std::string& argument : call.arguments) body.String(argument);

    Writer message;
    message.Byte('l');
    message.Byte(static_cast<std::uint8_t>(MessageType::MethodCall));
    message.Byte(call.flags);
    message.Byte(1);  // the protocol's version
    message.U32(static_cast<std::uint32_t>(body.Size()));
    message.U32(serial);
    message.U32(0);  // the header fields' length, filled in below
    message.Field(kPath, 'o', call.path);
    if (!call.interface.empty()) message.Field(kInterface, 's', call.interface);
    message.Field(kMember, 's', call.member);
    if (!call.destination.empty()) message.Field(kDestination, 's', call.destination);
    if (!signature.empty()) message.Field(kSignature, 'g', signature);
    // The fixed part is 16 bytes and its last four, at offset 12, hold this length. It must be
    // taken before the padding below, which doesn't count as fields.
    message.PutU32At(12, static_cast<std::uint32_t>(message.Size() - 16));
    message.Align(8);
    std::vector<std::uint8_t> bytes = message.Take();
    const std::vector<std::uint8_t> bodyBytes = body.Take();
    bytes.insert(bytes.end(), bodyBytes.begin(), bodyBytes.end());
    return bytes;
}

// Three answers: 0 asks for more bytes, as the fixed 16 aren't there yet; nullopt means that the
// stream can't be read on; anything else is the whole message's size, which may exceed what has
// arrived.
std::optional<std::size_t> MessageLength(std::string_view bytes) {
    if (bytes.size() < 16) return 0;
    if (bytes[0] != 'l' && bytes[0] != 'B') return std::nullopt;
    Reader reader(bytes.substr(0, 16), bytes[0] == 'B');
    std::uint32_t bodyLength = 0;
    std::uint32_t serial = 0;
    std::uint32_t fieldsLength = 0;
    std::uint8_t ignored = 0;
    for (int i = 0; i < 4; ++i) (void)reader.U8(ignored);
    if (!reader.U32(bodyLength) || !reader.U32(serial) || !reader.U32(fieldsLength)) return std::nullopt;
    // Only the gap before the body is rounded: fields of 61 bytes and a body of 10 give 77, padded
    // to 80, and 90 in all.
    const std::size_t total = RoundUp(16 + std::size_t{fieldsLength}, 8) + bodyLength;
    if (total > kLargestMessage) return std::nullopt;
    return total;
}

std::optional<Message> Decode(std::string_view bytes) {
    const std::optional<std::size_t> length = MessageLength(bytes);
    // Takes one whole message and nothing after it, so the caller cuts the stream by MessageLength
    // first. Refusing 0 here also keeps the look at the first byte below within bounds.
    if (!length || *length == 0 || *length != bytes.size()) return std::nullopt;
    Reader reader(bytes, bytes[0] == 'B');
    Message message;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint8_t version = 0;
    std::uint8_t endian = 0;
    std::uint32_t bodyLength = 0;
    std::uint32_t fieldsLength = 0;
    if (!reader.U8(endian) || !reader.U8(type) || !reader.U8(flags) || !reader.U8(version) || version != 1 ||
        !reader.U32(bodyLength) || !reader.U32(message.serial) || !reader.U32(fieldsLength))
        return std::nullopt;
    if (type < 1 || type > 4) return std::nullopt;
    message.type = static_cast<MessageType>(type);

    const std::size_t fieldsEnd = 16 + std::size_t{fieldsLength};
    while (reader.Position() < fieldsEnd) {
        std::uint8_t code = 0;
        std::string fieldType;
        if (!reader.Align(8) || !reader.U8(code) || !reader.Signature(fieldType) ||
            TypeEnd(fieldType, 0) != fieldType.size())
            return std::nullopt;
        std::string* text = nullptr;
        switch (code) {
            case kPath: text = &message.path; break;
            case kInterface: text = &message.interface; break;
            case kMember: text = &message.member; break;
            case kErrorName: text = &message.errorName; break;
            case kSender: text = &message.sender; break;
            case kSignature: text = &message.signature; break;
            default: break;
        }
        bool read = false;
        // The type that the message states decides how the value is read. A known code with an
        // unexpected type is skipped and its member stays as it was.
        if (text != nullptr && (fieldType == "s" || fieldType == "o"))
            read = reader.String(*text);
        else if (text != nullptr && fieldType == "g")
            read = reader.Signature(*text);
        else if (code == kReplySerial && fieldType == "u")
            read = reader.U32(message.replySerial);
        else
            read = reader.Skip(fieldType, 0);
        if (!read) return std::nullopt;
    }
    // The last field must end exactly where the header said, and padding plus body must account
    // for all remaining bytes.
    if (reader.Position() != fieldsEnd || !reader.Align(8) || reader.Position() + bodyLength != bytes.size())
        return std::nullopt;

    const std::string& sig = message.signature;
    bool propertiesRead = false;
    // Walks the body one complete type at a time. For "sa{sv}as" it keeps the string, reads the
    // booleans of the dictionary and skips the array, whose strings don't reach message.strings.
    for (std::size_t i = 0; i < sig.size(); i = TypeEnd(sig, i)) {
        const std::size_t end = TypeEnd(sig, i);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view one = std::string_view(sig).substr(i, end - i);
        bool read = false;
        if (one == "s") {
            read = reader.String(message.strings.emplace_back());
        } else if (one == "v" && i == 0) {
            std::string inner;
            read = reader.Signature(inner) && TypeEnd(inner, 0) == inner.size();
            if (read && inner == "b") {
                std::uint32_t value = 0;
                read = reader.U32(value);
                message.variantBool = value != 0;
            } else if (read) {
                read = reader.Skip(inner, 0);
            }
        } else if (one == "a{sv}" && !propertiesRead) {
            read = reader.BooleanProperties(message.booleans);
            propertiesRead = true;
        } else {
            read = reader.Skip(sig, i);
        }
        if (!read) return std::nullopt;
    }
    return message;
}

// Keeps the address's order. "unix:path=/a;tcp:host=x;unix:abstract=b" gives "/a" and then a zero
// byte followed by "b".
std::vector<std::string> UnixSocketPaths(std::string_view address) {
    std::vector<std::string> paths;
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        std::string_view entry = address.substr(0, semicolon);
        address = semicolon == std::string_view::npos ? std::string_view{} : address.substr(semicolon + 1);
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") continue;
        std::string_view keys = entry.substr(colon + 1);
        while (!keys.empty()) {
            const std::size_t comma = keys.find(',');
            const std::string_view pair = keys.substr(0, comma);
            keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view key = pair.substr(0, equals);
            // Unescaped only after the splitting, so an escaped comma or semicolon stays part of
            // the value.
            const std::string value = Unescape(pair.substr(equals + 1));
            if (value.empty()) continue;
            if (key == "path") paths.push_back(value);
            // The leading zero byte marks Linux's abstract socket names, so the path has to be
            // used with its size, not as a C string.
            if (key == "abstract") paths.push_back(std::string(1, '\0') + value);
        }
    }
    return paths;
}

}  // namespace classlib::linuxdesktop::dbus
