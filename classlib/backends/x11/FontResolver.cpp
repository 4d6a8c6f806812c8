#include "classlib/backends/x11/FontResolver.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

// FL_INTERNALS makes FLTK's x.H (included by the headers below) declare
// fl_xftfont, the Xft font behind FLTK's current font, which is where the
// design metrics come from. It only adds declarations.
#define FL_INTERNALS
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "classlib/backends/x11/FdWatch.h"
#include "classlib/core/SysUtils.h"

namespace classlib::x11 {
namespace {

// The face the library uses for its Japanese captions. Even where it is
// installed we draw with the stand-in below, so that the layout (which was
// designed around its metrics) never depends on what a machine happens to
// have.
constexpr std::string_view msPGothic = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";

// Proportional Japanese Gothic faces, best first. IPAPGothic is metric
// compatible with MS PGothic; the others are close relatives.
constexpr std::initializer_list<const char*> japaneseGothics = {
    "IPAPGothic", "IPAexGothic", "VL PGothic", "Noto Sans CJK JP", "TakaoPGothic",
};

// Hiragana "a" and the kanji of "blue" (as in the signal's 青): a face with
// both has real Japanese coverage, not a stray symbol block.
constexpr FcChar32 hiraganaA = 0x3042;
constexpr FcChar32 kanjiAo = 0x9752;

const FcChar8* fcString(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

bool covers(const FcCharSet* charset, std::string_view utf8) {
    if (charset == nullptr) return false;
    for (char32_t cp : Utf8ToCodePoints(utf8)) {
        // Control characters never reach the screen as glyphs, and a
        // malformed byte says nothing about which font to use.
        if (cp < 0x20 || cp == 0x7F || cp == U'\uFFFD') continue;
        if (!FcCharSetHasChar(charset, static_cast<FcChar32>(cp))) return false;
    }
    return true;
}

bool hasJapanese(const FcCharSet* charset) {
    return charset != nullptr && FcCharSetHasChar(charset, hiraganaA) &&
           FcCharSetHasChar(charset, kanjiAo);
}

// The character set of the upright regular member of an installed family, or
// null when fontconfig knows no such family. The caller owns the result.
FcCharSet* installedFamilyCharset(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (fonts == nullptr) return nullptr;

    FcCharSet* best = nullptr;
    int bestScore = std::numeric_limits<int>::max();
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        const int score =
            std::abs(weight - FC_WEIGHT_REGULAR) + (slant == FC_SLANT_ROMAN ? 0 : 1000);
        if (score < bestScore) {
            bestScore = score;
            best = charset;
        }
    }
    FcCharSet* result = best != nullptr ? FcCharSetCopy(best) : nullptr;
    FcFontSetDestroy(fonts);
    return result;
}

struct Candidate {
    std::string family;
    FcCharSet* charset = nullptr;  // owned
};

// What fontconfig ranks first for Japanese sans-serif text among fonts that
// really have kana and kanji; failing that, whatever it would use at all.
Candidate fontconfigJapaneseChoice(bool& foundJapanese) {
    Candidate choice;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, fcString("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    if (sorted != nullptr) {
        for (int i = 0; i < sorted->nfont && choice.charset == nullptr; ++i) {
            FcCharSet* charset = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                !hasJapanese(charset))
                continue;
            choice.family = reinterpret_cast<const char*>(family);
            choice.charset = FcCharSetCopy(charset);
        }
    }
    foundJapanese = choice.charset != nullptr;
    if (!foundJapanese) {
        // No Japanese face at all: the plain sans-serif face, as any other
        // program would get.
        FcPattern* plain = FcPatternCreate();
        FcPatternAddString(plain, FC_FAMILY, fcString("sans-serif"));
        FcConfigSubstitute(nullptr, plain, FcMatchPattern);
        FcDefaultSubstitute(plain);
        FcPattern* match = FcFontMatch(nullptr, plain, &result);
        if (match != nullptr) {
            FcCharSet* charset = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
                choice.family = reinterpret_cast<const char*>(family);
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch)
                choice.charset = FcCharSetCopy(charset);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(plain);
        if (choice.family.empty()) choice.family = "sans-serif";
    }
    if (sorted != nullptr) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return choice;
}

int clampedLength(std::string_view utf8) {
    return static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
}

}  // namespace

FontResolver::FontResolver(std::string_view programName)
    : programName_(programName), nextFont_(FL_FREE_FONT) {}

FontResolver::~FontResolver() {
    for (Face& face : faces_) {
        // Point FLTK's table entry back at a name FLTK owns before our copy
        // goes away; this also drops the Xft fonts it opened for it.
        Fl::set_font(static_cast<Fl_Font>(face.flFont), FL_HELVETICA);
        if (face.charset != nullptr) FcCharSetDestroy(face.charset);
    }
}

FontResolver::Face& FontResolver::registerFamily(const std::string& family, FcCharSet* charset) {
    if (auto known = byFamily_.find(family); known != byFamily_.end()) {
        if (charset != nullptr) FcCharSetDestroy(charset);
        return *known->second;
    }
    Face& face = faces_.emplace_back();
    face.family = family;
    // The leading space tells FLTK "regular style" and keeps it from reading
    // a family that starts with B, I or P as a bold or italic marker.
    face.flName = " " + family;
    face.flFont = nextFont_++;
    face.charset = charset;
    Fl::set_font(static_cast<Fl_Font>(face.flFont), face.flName.c_str());
    byFamily_.emplace(family, &face);
    return face;
}

FontResolver::Face& FontResolver::japaneseGothic() {
    if (japanese_ != nullptr) return *japanese_;
    requireSomeFont();
    for (const char* family : japaneseGothics) {
        FcCharSet* charset = installedFamilyCharset(family);
        if (hasJapanese(charset)) {
            japanese_ = &registerFamily(family, charset);
            return *japanese_;
        }
        if (charset != nullptr) FcCharSetDestroy(charset);
    }
    bool foundJapanese = false;
    Candidate choice = fontconfigJapaneseChoice(foundJapanese);
    if (!foundJapanese) {
        std::fprintf(stderr,
                     "%s: no Japanese font is installed; Japanese text will not display "
                     "(install fonts-ipafont-gothic)\n",
                     programName_.c_str());
    }
    japanese_ = &registerFamily(choice.family, choice.charset);
    return *japanese_;
}

void FontResolver::requireSomeFont() {
    // With no font at all, FLTK would end the process with a message of its
    // own about the configuration at the first text it draws, and "no
    // Japanese font" would be the wrong thing to tell the user. Say what
    // went wrong instead: most often fontconfig could not even read its
    // configuration, for want of a file descriptor.
    const FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    if (fonts != nullptr && fonts->nfont > 0) return;
    const std::string shortage = descriptorShortage();
    if (!shortage.empty())
        throw std::runtime_error("fontconfig could not read its configuration or any font: " +
                                 shortage);
    throw std::runtime_error("fontconfig finds no fonts at all (is its configuration in "
                             "/etc/fonts readable, and fontconfig-config installed?)");
}

FontResolver::Face& FontResolver::faceFor(std::string_view requested) {
    std::string key(requested);
    if (auto known = byRequest_.find(key); known != byRequest_.end()) return *known->second;
    Face* face = nullptr;
    if (requested != msPGothic) {
        if (FcCharSet* charset = installedFamilyCharset(key)) face = &registerFamily(key, charset);
    }
    if (face == nullptr) face = &japaneseGothic();
    byRequest_.emplace(std::move(key), face);
    return *face;
}

FontResolver::Face& FontResolver::faceForText(std::string_view requested, std::string_view utf8) {
    Face& face = faceFor(requested);
    if (&face == japanese_ || covers(face.charset, utf8)) return face;
    return japaneseGothic();
}

void FontResolver::learnDesignMetrics(Face& face, int pixelHeight) {
    if (face.designKnown) return;
    face.designKnown = true;
    // The font's tables are the same at every size; opening it at the size
    // about to be used spares FLTK an extra Xft font.
    const int probeSize = std::max(pixelHeight, 1);
    fl_font(static_cast<Fl_Font>(face.flFont), static_cast<Fl_Fontsize>(probeSize));
    auto* xft = static_cast<XftFont*>(fl_xftfont);
    if (xft == nullptr) {
        face.ascentPerEm = 0.8;
        face.descentPerEm = 0.2;
        return;
    }
    double unitsPerEm = 0;
    double ascent = 0;
    double descent = 0;
    if (FT_Face ft = XftLockFace(xft)) {
        unitsPerEm = ft->units_per_EM;
        // The horizontal header's ascender and descender (FreeType falls
        // back to the OS/2 values when a font lacks them) are the design
        // line. For the IPA fonts they add up to exactly one em, which is
        // what makes them metric compatible with MS PGothic; their OS/2
        // winDescent is larger (401 of 2048 units), reserving room for
        // clipping, and would make a 12 px line 13 px high.
        ascent = ft->ascender;
        descent = -static_cast<double>(ft->descender);
        if (ascent + descent <= 0) {
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            if (os2 != nullptr && os2->version != 0xFFFF) {
                ascent = os2->usWinAscent;
                descent = os2->usWinDescent;
            }
        }
        XftUnlockFace(xft);
    }
    if (unitsPerEm > 0 && ascent + descent > 0) {
        face.ascentPerEm = ascent / unitsPerEm;
        face.descentPerEm = descent / unitsPerEm;
    } else {
        // A font without scalable outlines: its pixel metrics at this size.
        face.ascentPerEm = static_cast<double>(xft->ascent) / probeSize;
        face.descentPerEm = static_cast<double>(xft->descent) / probeSize;
    }
}

platform::FontMetrics FontResolver::metricsAt(const Face& face, int pixelHeight) {
    const double px = pixelHeight;
    platform::FontMetrics m;
    m.height = static_cast<int>(std::lround(px * (face.ascentPerEm + face.descentPerEm)));
    m.ascent = static_cast<int>(std::lround(px * face.ascentPerEm));
    return m;
}

platform::FontMetrics FontResolver::select(const platform::FontSpec& font, std::string_view utf8) {
    Face& face = faceForText(font.face, utf8);
    const int px = std::max(font.pixelHeight, 1);
    learnDesignMetrics(face, px);
    fl_font(static_cast<Fl_Font>(face.flFont), static_cast<Fl_Fontsize>(px));
    return metricsAt(face, px);
}

platform::FontMetrics FontResolver::selectDialogFont(int pixelHeight) {
    Face& face = japaneseGothic();
    const int px = std::max(pixelHeight, 1);
    learnDesignMetrics(face, px);
    fl_font(static_cast<Fl_Font>(face.flFont), static_cast<Fl_Fontsize>(px));
    return metricsAt(face, px);
}

int FontResolver::dialogFontNumber() { return japaneseGothic().flFont; }

platform::FontMetrics FontResolver::metrics(const platform::FontSpec& font) {
    Face& face = faceFor(font.face);
    const int px = std::max(font.pixelHeight, 1);
    learnDesignMetrics(face, px);
    return metricsAt(face, px);
}

int FontResolver::textWidth(const platform::FontSpec& font, std::string_view utf8) {
    if (utf8.empty()) return 0;
    select(font, utf8);
    return static_cast<int>(std::lround(fl_width(utf8.data(), clampedLength(utf8))));
}

}  // namespace classlib::x11
