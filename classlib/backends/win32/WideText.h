#pragma once
// UTF-8 (the library's text) to UTF-16 (the W functions') and back.

#include <string>
#include <string_view>

namespace classlib::win32 {

// Malformed input comes out with U+FFFD in place of the bad bytes.
[[nodiscard]] std::wstring toWide(std::string_view utf8);
[[nodiscard]] std::string toUtf8(std::wstring_view wide);

}  // namespace classlib::win32
