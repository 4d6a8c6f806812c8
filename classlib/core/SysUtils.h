#pragma once
// Exceptions and the small text helpers of the library.
//
// Failures are exceptions of the Exception family. The library's event
// dispatch catches any that escapes a handler and hands it to the
// application's error report; EAbort is the silent one that the report skips.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace classlib {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    [[nodiscard]] const std::string& Message() const { return message_; }
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EAbort : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The plain decimal text of a signed 32-bit integer: digits, a leading "-"
// for negatives, no separators or leading zeros.
std::string IntToStr(std::int32_t value);

// The length in bytes that a UTF-8 sequence starting with `lead` claims:
// 1 for ASCII, 2 to 4 for a lead byte, and 1 for a byte that starts no
// sequence (a stray continuation byte, 0xF8 to 0xFF). The library's one
// reading of lead bytes; whether the sequence is whole and well formed is
// for Utf8ToCodePoints to find out.
std::size_t Utf8SequenceLength(unsigned char lead);

// Code points of a UTF-8 string. Each malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, a sequence cut short at the end) becomes one U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

// `text` as valid UTF-8: unchanged if it is, else with each malformed
// sequence replaced by U+FFFD. For text from outside (a file name, say)
// that must be valid before it reaches a window title or property.
std::string ValidUtf8(std::string_view text);

}  // namespace classlib
