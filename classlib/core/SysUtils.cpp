#include "classlib/core/SysUtils.h"

#include <charconv>

namespace classlib {

std::string IntToStr(std::int32_t value) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 16 bytes always hold a 32-bit integer
    return {buffer, end};
}

std::size_t Utf8SequenceLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // ASCII, or a byte that starts no sequence
}

std::u32string Utf8ToCodePoints(std::string_view utf8) {
    // The smallest code point each length may carry; below it the form is
    // overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = Utf8SequenceLength(lead);
        if (length == 1) {
            // ASCII, or a stray byte: one replacement character for it.
            out.push_back(lead < 0x80 ? char32_t{lead} : U'\uFFFD');
            ++i;
            continue;
        }
        char32_t cp = lead & (0x7Fu >> length);
        std::size_t taken = 1;
        while (taken < length && i + taken < utf8.size()) {
            const auto b = static_cast<unsigned char>(utf8[i + taken]);
            if ((b & 0xC0) != 0x80) break;
            cp = (cp << 6) | (b & 0x3Fu);
            ++taken;
        }
        // A short sequence is replaced as a whole, and what stopped it is
        // read afresh.
        const bool whole = taken == length;
        const bool valid = whole && cp >= kSmallest[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        out.push_back(valid ? cp : U'\uFFFD');
        i += taken;
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view text) {
    // Decoding replaces every malformed sequence; encoding what came out
    // gives the same bytes back where nothing was replaced.
    return CodePointsToUtf8(Utf8ToCodePoints(text));
}

}  // namespace classlib
