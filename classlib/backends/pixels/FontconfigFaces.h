#pragma once
// Which installed font draws a face the library asks for, by fontconfig,
// and how fontconfig says that font is to be rendered.
//
// The library names Windows faces, above all "ＭＳ Ｐゴシック" (MS PGothic),
// which Linux rarely has; left to itself fontconfig would substitute a
// Latin sans face without kana and every Japanese caption would come out
// as empty boxes. So the face asked for competes with the proportional
// Japanese Gothics by the rules every backend shares (common/FaceChoice.h):
// fontconfig says which are installed, which are proportional and which
// cover the text.

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/backends/common/FaceChoice.h"

namespace classlib::pixels {

// What fontconfig's configuration (the system's and the user's) says about
// rendering a font at a size, as Xft reads it: the pattern after
// FcConfigSubstitute, FcDefaultSubstitute and FcFontMatch.
struct RenderSettings {
    bool antialias = true;
    bool hinting = true;
    int hintStyle = FC_HINT_SLIGHT;
    bool autohint = false;
    int rgba = FC_RGBA_UNKNOWN;  // the order of the screen's subpixels
    int lcdFilter = FC_LCD_DEFAULT;
    bool embeddedBitmap = true;
    friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};

struct MatchedFont {
    std::string file;
    int index = 0;
    RenderSettings settings;
};

class FontconfigFaces {
public:
    // `programName` starts the warning printed when no Japanese font exists.
    // `config` is fontconfig's configuration to read (null: the current
    // one, the system's and the user's); the faces keep a reference to it.
    explicit FontconfigFaces(std::string programName, FcConfig* config = nullptr);
    ~FontconfigFaces();
    FontconfigFaces(const FontconfigFaces&) = delete;
    FontconfigFaces& operator=(const FontconfigFaces&) = delete;

    // The family that draws `utf8` for `requested` (the metrics of a face
    // are asked with no text: the family that would draw most texts).
    // Throws std::runtime_error when fontconfig knows no font at all.
    [[nodiscard]] const std::string& familyFor(std::string_view requested, std::string_view utf8);
    // The file of `family` at `pixelHeight` and how to render it there.
    [[nodiscard]] const MatchedFont& match(const std::string& family, int pixelHeight);

private:
    struct Candidate {
        backends::FaceFacts facts;
        FcCharSet* charset = nullptr;  // owned; null when not installed
    };
    std::vector<Candidate>& candidatesFor(std::string_view requested);
    const std::string& fontconfigJapaneseChoice();
    void requireSomeFont();

    std::string programName_;
    FcConfig* config_;
    bool fontsChecked_ = false;
    std::map<std::string, std::vector<Candidate>, std::less<>> candidates_;
    std::unique_ptr<std::string> fallback_;
    std::map<std::pair<std::string, int>, MatchedFont> matches_;
};

}  // namespace classlib::pixels
