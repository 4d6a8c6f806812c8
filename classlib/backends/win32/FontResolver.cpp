#include "classlib/backends/win32/FontResolver.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "classlib/backends/win32/WideText.h"

namespace classlib::win32 {
namespace {

// The library's face, and the name English editions of Windows give it.
constexpr std::wstring_view msPGothic = L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
constexpr std::wstring_view msPGothicEnglish = L"MS PGothic";

// Proportional Japanese Gothics, best first: Windows' own, then the free
// ones that Wine finds through fontconfig. Whatever else the system lists
// for the Shift-JIS character set follows them.
constexpr std::wstring_view japaneseGothics[] = {
    L"MS PGothic", L"Meiryo UI", L"Meiryo",     L"Yu Gothic UI",     L"Yu Gothic",
    L"IPAPGothic", L"IPAexGothic", L"VL PGothic", L"Noto Sans CJK JP", L"TakaoPGothic",
};

// Hiragana "a", the kanji of "blue" and a digit: the text a face must have
// to draw Japanese captions at all, and the one the library's text height
// is measured on.
constexpr std::wstring_view japaneseSample = L"\u3042\u9752" L"0";

bool sameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

LOGFONTW logFont(const std::wstring& face, int pixelHeight) {
    LOGFONTW lf{};
    lf.lfHeight = -std::max(pixelHeight, 1);  // character height, no internal leading
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), length, lf.lfFaceName);
    lf.lfFaceName[length] = L'\0';
    return lf;
}

// Every face the system lists for the Shift-JIS character set, without the
// vertical-writing variants ("@" names).
int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM names) {
    auto& list = *reinterpret_cast<std::vector<std::wstring>*>(names);
    std::wstring name(font->lfFaceName);
    if (!name.empty() && name[0] != L'@' &&
        std::none_of(list.begin(), list.end(), [&](const std::wstring& n) { return sameName(n, name); }))
        list.push_back(std::move(name));
    return 1;
}

}  // namespace

FontResolver::FontResolver() : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ == nullptr) throw std::runtime_error("cannot create a device context for measuring text");
}

FontResolver::~FontResolver() {
    for (auto& entry : fonts_) DeleteObject(entry.second);
    DeleteDC(dc_);
}

HFONT FontResolver::font(const std::wstring& face, int pixelHeight) {
    const auto key = std::make_pair(face, pixelHeight);
    if (auto known = fonts_.find(key); known != fonts_.end()) return known->second;
    const LOGFONTW lf = logFont(face, pixelHeight);
    HFONT created = CreateFontIndirectW(&lf);
    if (created == nullptr) created = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Only fonts we created go into the cache, which deletes them.
    else fonts_.emplace(key, created);
    return created;
}

FontResolver::Request& FontResolver::request(std::string_view face) {
    std::string key(face);
    if (auto known = requests_.find(key); known != requests_.end()) return known->second;
    Request r;
    const std::wstring asked = toWide(face);
    r.names.push_back(asked);
    for (std::wstring_view name : japaneseGothics) r.names.emplace_back(name);
    LOGFONTW filter{};
    filter.lfCharSet = SHIFTJIS_CHARSET;
    std::vector<std::wstring> listed;
    EnumFontFamiliesExW(dc_, &filter, collectFace, reinterpret_cast<LPARAM>(&listed), 0);
    for (std::wstring& name : listed) {
        if (std::none_of(r.names.begin(), r.names.end(), [&](const std::wstring& n) { return sameName(n, name); }))
            r.names.push_back(std::move(name));
    }
    // What the system gives for each name: the face it really selects, and
    // whether that face's characters have widths of their own.
    for (const std::wstring& name : r.names) {
        backends::FaceFacts facts;
        facts.name = toUtf8(name);
        HGDIOBJ old = SelectObject(dc_, font(name, 12));
        wchar_t given[LF_FACESIZE] = {};
        GetTextFaceW(dc_, LF_FACESIZE, given);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        SelectObject(dc_, old);
        const bool isAsked = &name == &r.names.front();
        facts.installed = sameName(given, name) ||
                          (isAsked && sameName(name, msPGothic) && sameName(given, msPGothicEnglish));
        // TMPF_FIXED_PITCH set means a variable-pitch font (the name is
        // the opposite of its meaning, for old compatibility).
        facts.proportional = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
        r.facts.push_back(std::move(facts));
    }
    return requests_.emplace(std::move(key), std::move(r)).first->second;
}

bool FontResolver::covers(const std::wstring& face, const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text) {
        // Control characters never reach the screen as glyphs.
        if (c >= 0x20 && c != 0x7F) shown.push_back(c);
    }
    if (shown.empty()) return true;
    HGDIOBJ old = SelectObject(dc_, font(face, 12));
    std::vector<WORD> glyphs(shown.size());
    const DWORD done = GetGlyphIndicesW(dc_, shown.c_str(), static_cast<int>(shown.size()), glyphs.data(),
                                        GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc_, old);
    return done != GDI_ERROR && std::none_of(glyphs.begin(), glyphs.end(), [](WORD g) { return g == 0xFFFF; });
}

std::size_t FontResolver::faceIndexFor(Request& r, const std::wstring& text) {
    if (!r.baseFound) {
        // The face for the library's captions as a whole: one with kana,
        // kanji and digits.
        const std::wstring sample(japaneseSample);
        r.base = backends::chooseFace(r.facts, [&](std::size_t i) { return covers(r.names[i], sample); })
                     .value_or(0);
        r.baseFound = true;
    }
    if (text.empty()) return r.base;
    if (auto known = r.byText.find(text); known != r.byText.end()) return known->second;
    // The base face when it has every glyph of the text, otherwise the best
    // face that has.
    std::size_t index = r.base;
    if (!covers(r.names[r.base], text)) {
        index = backends::chooseFace(r.facts, [&](std::size_t i) { return covers(r.names[i], text); })
                    .value_or(r.base);
    }
    r.byText.emplace(text, index);
    return index;
}

HFONT FontResolver::fontFor(const platform::FontSpec& spec, const std::wstring& text) {
    Request& r = request(spec.face);
    return font(r.names[faceIndexFor(r, text)], spec.pixelHeight);
}

platform::FontMetrics FontResolver::metrics(const platform::FontSpec& spec) {
    HGDIOBJ old = SelectObject(dc_, fontFor(spec, {}));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    // The text height is measured on "0", as the layout's scaling rule has it.
    SIZE zero{};
    GetTextExtentPoint32W(dc_, L"0", 1, &zero);
    SelectObject(dc_, old);
    return {static_cast<int>(zero.cy), static_cast<int>(tm.tmAscent)};
}

int FontResolver::textWidth(const platform::FontSpec& spec, std::string_view utf8) {
    const std::wstring text = toWide(utf8);
    if (text.empty()) return 0;
    HGDIOBJ old = SelectObject(dc_, fontFor(spec, text));
    SIZE extent{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)), &extent);
    SelectObject(dc_, old);
    return static_cast<int>(extent.cx);
}

std::wstring FontResolver::faceName(std::string_view face) {
    Request& r = request(face);
    return r.names[faceIndexFor(r, {})];
}

}  // namespace classlib::win32
