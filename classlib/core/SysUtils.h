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

// Code points of a UTF-8 string; malformed bytes become U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

}  // namespace classlib
