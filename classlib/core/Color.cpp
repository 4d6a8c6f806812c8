#include "classlib/core/Color.h"

#include <array>
#include <utility>

namespace classlib {
namespace {

constexpr platform::Rgb plain(TColor c) {
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// The classic ("Windows Standard") scheme: the look of a desktop without
// visual styles, which is the look this library draws.
platform::Rgb systemColour(unsigned index) {
    switch (index) {
        case 0x00: return {212, 208, 200};  // scroll bar track
        case 0x05: return {255, 255, 255};  // window
        case 0x08: return {0, 0, 0};        // window text
        case 0x0D: return {10, 36, 106};    // highlight
        case 0x0F: return {212, 208, 200};  // button face
        case 0x10: return {128, 128, 128};  // button shadow
        case 0x11: return {128, 128, 128};  // grey text
        case 0x12: return {0, 0, 0};        // button text
        case 0x14: return {255, 255, 255};  // button highlight
        case 0x15: return {64, 64, 64};     // 3-D dark shadow
        case 0x16: return {212, 208, 200};  // 3-D light
        default: return {0, 0, 0};
    }
}

}  // namespace

platform::Rgb ColorToRgb(TColor colour) {
    if ((colour & 0xFF000000u) == 0xFF000000u) return systemColour(colour & 0xFFu);
    return plain(colour);
}

std::optional<TColor> ColorFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, TColor>, 17> names{{
        {"clBlack", clBlack},         {"clWhite", clWhite},
        {"clRed", clRed},             {"clYellow", clYellow},
        {"clBlue", clBlue},           {"clGray", clGray},
        {"clScrollBar", clScrollBar}, {"clWindow", clWindow},
        {"clWindowText", clWindowText}, {"clHighlight", clHighlight},
        {"clBtnFace", clBtnFace},     {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},   {"clBtnText", clBtnText},
        {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
    }};
    for (const auto& [n, c] : names)
        if (n == name) return c;
    return std::nullopt;
}

}  // namespace classlib
