/*
 * Turns TColor values into drawing colours or scheme colours, and names into TColor values. A
 * plain colour is unpacked from its bytes, while a system colour is looked up in kScheme, which
 * SystemColourOf and ColorToRgb share and so know the same indices. ColorFromName has its own
 * table, so a new system colour needs a row in both.
 */
#include "classlib/core/Color.h"

#include <array>
#include <utility>

namespace classlib {
namespace {

// Red is the lowest byte, so clBlue, 0x00FF0000, gives {0, 0, 255}. The top byte is dropped.
constexpr platform::Rgb plain(TColor c) {
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

using platform::SystemColour;

struct SchemeEntry {
    unsigned index;         // the low byte of the TColor constant
    SystemColour colour;
    platform::Rgb classic;  // the classic ("Windows Standard") scheme
};

// The classic scheme is the look of a desktop without visual styles, which
// is the look this library draws.
constexpr std::array<SchemeEntry, 11> kScheme{{
    {0x00, SystemColour::ScrollBar, {212, 208, 200}},
    {0x05, SystemColour::Window, {255, 255, 255}},
    {0x08, SystemColour::WindowText, {0, 0, 0}},
    {0x0D, SystemColour::Highlight, {10, 36, 106}},
    {0x0F, SystemColour::ButtonFace, {212, 208, 200}},
    {0x10, SystemColour::ButtonShadow, {128, 128, 128}},
    {0x11, SystemColour::GrayText, {128, 128, 128}},
    {0x12, SystemColour::ButtonText, {0, 0, 0}},
    {0x14, SystemColour::ButtonHighlight, {255, 255, 255}},
    {0x15, SystemColour::DarkShadow3D, {64, 64, 64}},
    {0x16, SystemColour::Light3D, {212, 208, 200}},
}};

// The top byte must be tested first: clBlack has the low byte 0x00 and would otherwise match the
// scroll bar's row. The middle bytes are ignored, so 0xFF000105 finds the same row as clWindow.
const SchemeEntry* SchemeEntryOf(TColor colour) {
    if (!IsSystemColour(colour)) return nullptr;
    for (const SchemeEntry& entry : kScheme)
        if (entry.index == (colour & 0xFFu)) return &entry;
    return nullptr;
}

}  // namespace

std::optional<platform::SystemColour> SystemColourOf(TColor colour) {
    const SchemeEntry* entry = SchemeEntryOf(colour);
    if (entry == nullptr) return std::nullopt;
    return entry->colour;
}

// clBtnFace, for example, has index 0x0F and gives {212, 208, 200}.
platform::Rgb ColorToRgb(TColor colour) {
    if (!IsSystemColour(colour)) return plain(colour);
    const SchemeEntry* entry = SchemeEntryOf(colour);
    // An unknown system colour draws black.
    return entry == nullptr ? platform::Rgb{0, 0, 0} : entry->classic;
}

// Matching is exact, including case. System colours come back unresolved, as their 0xFF constants.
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
