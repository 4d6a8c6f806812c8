#pragma once
// TColor: a 32-bit colour. With the top byte 0 it is a plain colour laid out
// as 0x00BBGGRR; with the top byte 0xFF it names a system colour by the index
// in its low byte, resolved against the colour scheme when drawn.

#include <cstdint>
#include <optional>
#include <string_view>

#include "classlib/platform/Geometry.h"
#include "classlib/platform/SystemColour.h"

namespace classlib {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clYellow = 0x0000FFFF;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clGray = 0x00808080;

// System colours, by the index the window system gives each.
inline constexpr TColor clScrollBar = 0xFF000000;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DDkShadow = 0xFF000015;
inline constexpr TColor cl3DLight = 0xFF000016;

// Whether `colour` names a system colour (top byte 0xFF) rather than being a
// plain colour.
[[nodiscard]] constexpr bool IsSystemColour(TColor colour) { return (colour & 0xFF000000u) == 0xFF000000u; }

// The scheme colour that a system colour names; none for a plain colour or
// an index the library does not know.
[[nodiscard]] std::optional<platform::SystemColour> SystemColourOf(TColor colour);

// The drawing colour of `colour`: a plain colour as it stands, a system
// colour from the classic colour scheme (an unknown index draws black).
platform::Rgb ColorToRgb(TColor colour);

// Looks up a colour constant by its name ("clBtnFace"), for the layout.
std::optional<TColor> ColorFromName(std::string_view name);

}  // namespace classlib
