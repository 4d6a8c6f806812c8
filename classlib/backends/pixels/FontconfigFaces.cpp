#include "classlib/backends/pixels/FontconfigFaces.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "classlib/core/SysUtils.h"

namespace classlib::pixels {
namespace {

// Proportional Japanese Gothic faces, best first, that stand in for the
// face asked for. IPAPGothic is metric compatible with MS PGothic; the
// others are close relatives.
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
    return charset != nullptr && FcCharSetHasChar(charset, hiraganaA) && FcCharSetHasChar(charset, kanjiAo);
}

// The upright regular member of an installed family: its character set
// (the caller owns it; null when fontconfig knows no such family) and
// whether its characters have widths of their own.
FcCharSet* installedFamily(FcConfig* config, const std::string& family, bool& proportional) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_WEIGHT, FC_SLANT, FC_SPACING, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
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
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        const int score = std::abs(weight - FC_WEIGHT_REGULAR) + (slant == FC_SLANT_ROMAN ? 0 : 1000);
        if (score < bestScore) {
            bestScore = score;
            best = charset;
            proportional = spacing == FC_PROPORTIONAL;
        }
    }
    FcCharSet* result = best != nullptr ? FcCharSetCopy(best) : nullptr;
    FcFontSetDestroy(fonts);
    return result;
}

bool booleanOf(FcPattern* pattern, const char* object, bool fallback) {
    FcBool value = fallback ? FcTrue : FcFalse;
    FcPatternGetBool(pattern, object, 0, &value);
    return value != FcFalse;
}

int integerOf(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

}  // namespace

FontconfigFaces::FontconfigFaces(std::string programName, FcConfig* config)
    : programName_(std::move(programName)), config_(config != nullptr ? FcConfigReference(config) : nullptr) {}

FontconfigFaces::~FontconfigFaces() {
    if (config_ != nullptr) FcConfigDestroy(config_);
    for (auto& [name, list] : candidates_) {
        for (Candidate& c : list) {
            if (c.charset != nullptr) FcCharSetDestroy(c.charset);
        }
    }
}

void FontconfigFaces::requireSomeFont() {
    if (fontsChecked_) return;
    // With no font at all every text would silently vanish; say what went
    // wrong instead.
    const FcFontSet* fonts = FcConfigGetFonts(config_ != nullptr ? config_ : FcConfigGetCurrent(), FcSetSystem);
    if (fonts == nullptr || fonts->nfont == 0)
        throw std::runtime_error("fontconfig finds no fonts at all (is its configuration in "
                                 "/etc/fonts readable, and fontconfig-config installed?)");
    fontsChecked_ = true;
}

std::vector<FontconfigFaces::Candidate>& FontconfigFaces::candidatesFor(std::string_view requested) {
    if (auto known = candidates_.find(requested); known != candidates_.end()) return known->second;
    requireSomeFont();
    std::vector<Candidate> list;
    auto add = [this, &list](const std::string& name) {
        for (const Candidate& c : list)
            if (c.facts.name == name) return;
        Candidate c;
        c.facts.name = name;
        c.charset = installedFamily(config_, name, c.facts.proportional);
        c.facts.installed = c.charset != nullptr;
        list.push_back(std::move(c));
    };
    add(std::string(requested));
    for (const char* gothic : japaneseGothics) add(gothic);
    return candidates_.emplace(std::string(requested), std::move(list)).first->second;
}

const std::string& FontconfigFaces::familyFor(std::string_view requested, std::string_view utf8) {
    std::vector<Candidate>& list = candidatesFor(requested);
    std::vector<backends::FaceFacts> facts;
    facts.reserve(list.size());
    for (const Candidate& c : list) facts.push_back(c.facts);
    const auto chosen =
        backends::chooseFace(facts, [&](std::size_t i) { return covers(list[i].charset, utf8); });
    if (chosen) return list[*chosen].facts.name;
    return fontconfigJapaneseChoice();
}

const std::string& FontconfigFaces::fontconfigJapaneseChoice() {
    if (fallback_) return *fallback_;
    // What fontconfig ranks first for Japanese sans-serif text among fonts
    // that really have kana and kanji; failing that, whatever it would use
    // for sans-serif at all.
    std::string family;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, fcString("ja"));
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    if (sorted != nullptr) {
        for (int i = 0; i < sorted->nfont && family.empty(); ++i) {
            FcCharSet* charset = nullptr;
            FcChar8* name = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
                FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && hasJapanese(charset))
                family = reinterpret_cast<const char*>(name);
        }
        FcFontSetDestroy(sorted);
    }
    if (family.empty()) {
        std::fprintf(stderr,
                     "%s: no Japanese font is installed; Japanese text will not display "
                     "(install fonts-ipafont-gothic)\n",
                     programName_.c_str());
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcChar8* name = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            family = reinterpret_cast<const char*>(name);
        if (match != nullptr) FcPatternDestroy(match);
        if (family.empty()) family = "sans-serif";
    }
    FcPatternDestroy(pattern);
    fallback_ = std::make_unique<std::string>(std::move(family));
    return *fallback_;
}

const MatchedFont& FontconfigFaces::match(const std::string& family, int pixelHeight) {
    const auto key = std::make_pair(family, pixelHeight);
    if (auto known = matches_.find(key); known != matches_.end()) return known->second;
    // The pattern a text library builds for the face at this size, through
    // the configuration's rules, as Xft does for its fonts: the rules may
    // switch antialiasing or hinting by family and by size.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcString(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelHeight);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    MatchedFont matched;
    if (found != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            matched.file = reinterpret_cast<const char*>(file);
        matched.index = integerOf(found, FC_INDEX, 0);
        RenderSettings& s = matched.settings;
        s.antialias = booleanOf(found, FC_ANTIALIAS, true);
        s.hinting = booleanOf(found, FC_HINTING, true);
        s.hintStyle = integerOf(found, FC_HINT_STYLE, FC_HINT_FULL);
        s.autohint = booleanOf(found, FC_AUTOHINT, false);
        s.rgba = integerOf(found, FC_RGBA, FC_RGBA_UNKNOWN);
        s.lcdFilter = integerOf(found, FC_LCD_FILTER, FC_LCD_DEFAULT);
        s.embeddedBitmap = booleanOf(found, FC_EMBEDDED_BITMAP, true);
        FcPatternDestroy(found);
    }
    return matches_.emplace(key, std::move(matched)).first->second;
}

}  // namespace classlib::pixels
