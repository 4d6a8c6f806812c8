#pragma once
// Which GDI font draws a face the library asks for, and its measures.
//
// Fonts are asked for as the library names them: its face, the Shift-JIS
// character set and a character height of n pixels (height -n, internal
// leading left out). Where the face the system then gives (GetTextFaceW) is
// not the one asked for, a proportional Japanese Gothic that the system has
// stands in, one with a glyph for every character of the text (checked with
// GetGlyphIndicesW), chosen by the rules in common/FaceChoice.h.

#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/backends/common/FaceChoice.h"
#include "classlib/platform/Backend.h"

namespace classlib::win32 {

class FontResolver {
public:
    FontResolver();
    ~FontResolver();
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;

    // The font that draws `text` for `font` (for no text, the face of the
    // captions as a whole), at the font's height. The caller has the text
    // in UTF-16 already, to draw it.
    [[nodiscard]] HFONT fontFor(const platform::FontSpec& font, const std::wstring& text);
    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font);
    [[nodiscard]] int textWidth(const platform::FontSpec& font, std::string_view utf8);
    // The face that draws the library's captions in `face`: for reports.
    [[nodiscard]] std::wstring faceName(std::string_view face);

private:
    // What the system has for one face the library asks for: the
    // candidates with their facts, the one that draws Japanese text in
    // general, and the choice made for each text seen.
    struct Request {
        std::vector<backends::FaceFacts> facts;
        std::vector<std::wstring> names;
        std::size_t base = 0;
        bool baseFound = false;
        std::map<std::wstring, std::size_t> byText;
    };

    Request& request(std::string_view face);
    std::size_t faceIndexFor(Request& request, const std::wstring& text);
    bool covers(const std::wstring& face, const std::wstring& text);
    HFONT font(const std::wstring& face, int pixelHeight);

    HDC dc_;  // a memory DC, for measuring
    std::map<std::string, Request> requests_;
    std::map<std::pair<std::wstring, int>, HFONT> fonts_;
};

}  // namespace classlib::win32
