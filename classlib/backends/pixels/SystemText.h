#pragma once
// Text in the system's fonts: faces chosen through fontconfig
// (FontconfigFaces.h), glyphs rendered by FreeType as fontconfig's
// configuration says (antialiasing, hinting and its style, the screen's
// subpixel order, the LCD filter), the way Xft renders them, and blended
// into the picture as the Render extension blends Xft's text.
//
// Metrics are the fonts' design metrics: the line is the horizontal
// header's ascender and descender (FreeType falls back to OS/2 where a
// font lacks them), so IPAPGothic gives 12/15/19/24 px lines at 12/15/19/24
// px, as MS PGothic does. Its OS/2 winDescent is larger (401 of 2048
// units) and would make a 12 px line 13 px high. Advances are each glyph's
// own, rounded to whole pixels, and no kerning is applied (as Xft does).

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "classlib/backends/pixels/Coverage.h"
#include "classlib/backends/pixels/FontconfigFaces.h"
#include "classlib/backends/pixels/TextRasteriser.h"

namespace classlib::pixels {

class SystemText final : public TextRasteriser {
public:
    // `programName` starts the warning printed when no Japanese font exists;
    // `config` is fontconfig's configuration (null: the current one).
    explicit SystemText(std::string programName, FcConfig* config = nullptr);
    ~SystemText() override;
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font) override;
    [[nodiscard]] int width(const platform::FontSpec& font, std::string_view utf8) override;
    void draw(PixelBuffer& target, const platform::Rect& clip, platform::Point origin, const platform::FontSpec& font,
              std::string_view utf8, platform::Rgb colour) override;

    // The family that draws `utf8` for `font`, for tests and diagnostics.
    [[nodiscard]] std::string familyFor(const platform::FontSpec& font, std::string_view utf8);
    // How that family is rendered at the font's size.
    [[nodiscard]] RenderSettings renderingFor(const platform::FontSpec& font, std::string_view utf8);

private:
    struct Glyph {
        int advance = 0;  // whole pixels
        int left = 0;     // the coverage's top-left, from the pen on the baseline
        int top = 0;      // (up is positive, as FreeType has it)
        Coverage coverage;
    };
    struct Sized;  // a face at one size with its rendering settings
    Sized& sized(const platform::FontSpec& font, std::string_view utf8);
    const Glyph& glyph(Sized& face, char32_t character);

    FontconfigFaces faces_;
    struct Library;
    std::unique_ptr<Library> library_;
    std::map<std::pair<std::string, int>, std::unique_ptr<Sized>> sized_;
    std::map<std::tuple<const Sized*, char32_t>, Glyph> glyphs_;
};

}  // namespace classlib::pixels
