#pragma once
// Which installed font draws a face the library asks for, and its metrics.
//
// The library names Windows faces, above all "ＭＳ Ｐゴシック" (MS PGothic),
// which Linux does not have; left to itself fontconfig would substitute a
// Latin sans face without kana and every Japanese caption would come out as
// empty boxes. So a face is used only when it is installed and has glyphs
// for the text; otherwise a proportional Japanese Gothic stands in for it.
// Faces are registered with FLTK under numbers from FL_FREE_FONT on, and
// selecting one makes it FLTK's current font for fl_draw and fl_width.

#include <fontconfig/fontconfig.h>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "classlib/platform/Backend.h"

namespace classlib::x11 {

class FontResolver {
public:
    // `programName` starts the warning printed when no Japanese font exists.
    explicit FontResolver(std::string_view programName);
    ~FontResolver();
    FontResolver(const FontResolver&) = delete;
    FontResolver& operator=(const FontResolver&) = delete;

    // Makes the face that will draw `utf8` for `font` FLTK's current font at
    // font.pixelHeight, and returns that face's metrics.
    platform::FontMetrics select(const platform::FontSpec& font, std::string_view utf8);
    // The same for the program's own dialogs, which always use the Japanese
    // Gothic (it has Latin letters too).
    platform::FontMetrics selectDialogFont(int pixelHeight);
    // The FLTK font number of that dialog face, for FLTK's own widgets.
    [[nodiscard]] int dialogFontNumber();

    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font);
    [[nodiscard]] int textWidth(const platform::FontSpec& font, std::string_view utf8);

private:
    struct Face {
        std::string family;
        // FLTK keeps a pointer to this name for as long as the font number
        // is registered, so Face objects live in a deque, which never moves
        // its elements.
        std::string flName;
        int flFont = 0;
        FcCharSet* charset = nullptr;  // owned
        bool designKnown = false;
        double ascentPerEm = 0.0;
        double descentPerEm = 0.0;
    };

    Face& faceFor(std::string_view face);
    Face& faceForText(std::string_view face, std::string_view utf8);
    Face& japaneseGothic();
    // Throws std::runtime_error naming the cause when fontconfig has no font.
    void requireSomeFont();
    Face& registerFamily(const std::string& family, FcCharSet* charset);
    void learnDesignMetrics(Face& face, int pixelHeight);
    static platform::FontMetrics metricsAt(const Face& face, int pixelHeight);

    std::deque<Face> faces_;
    std::unordered_map<std::string, Face*> byRequest_;
    std::unordered_map<std::string, Face*> byFamily_;
    Face* japanese_ = nullptr;
    std::string programName_;
    int nextFont_;
};

}  // namespace classlib::x11
