#include "classlib/resources/BitmapResources.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace classlib::resources {
namespace {

// The 16 standard colours, named by one letter each for the pictures below.
std::uint32_t paletteColour(char c) {
    switch (c) {
        case 'k': return 0xFF000000;  // black
        case 'm': return 0xFF800000;  // maroon
        case 'g': return 0xFF008000;  // green
        case 'o': return 0xFF808000;  // olive: the transparent colour
        case 'n': return 0xFF000080;  // navy
        case 'p': return 0xFF800080;  // purple
        case 't': return 0xFF008080;  // teal
        case 's': return 0xFFC0C0C0;  // silver
        case 'd': return 0xFF808080;  // grey
        case 'r': return 0xFFFF0000;  // red
        case 'l': return 0xFF00FF00;  // lime
        case 'y': return 0xFFFFFF00;  // yellow
        case 'b': return 0xFF0000FF;  // blue
        case 'f': return 0xFFFF00FF;  // fuchsia
        case 'a': return 0xFF00FFFF;  // aqua
        default: return 0xFFFFFFFF;   // white ('w')
    }
}

// An open door in its frame, swung towards the viewer, under an exit sign.
constexpr std::array<std::string_view, 18> kDoor{
    "oooooooooooooooooo",
    "ooookkkkkkkkkkoooo",
    "ooookglwggggglkooo",
    "ooookgwwwwwwwgkooo",
    "ooookglwggggglkooo",
    "ooookkkkkkkkkkoooo",
    "oooooooooooooooooo",
    "ookkkkkkkkkkkkkooo",
    "ookdkooooooooookoo",
    "ookddkoooooooookoo",
    "ookdddkooooooookoo",
    "ookddddkoooooookoo",
    "ookddyddkooooookoo",
    "ookddddkoooooookoo",
    "ookdddkooooooookoo",
    "ookddkoooooooookoo",
    "ookdkkkkkkkkkkkkoo",
    "ookkoooooooooooooo",
};

platform::Image buildCloseGlyph() {
    platform::Image image;
    image.width = 36;
    image.height = 18;
    image.argb.assign(36 * 18, 0);
    const char transparent = kDoor[17][0];  // the bottom-left pixel
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            const char c = x < static_cast<int>(kDoor[y].size()) ? kDoor[y][x] : transparent;
            if (c == transparent) continue;
            image.argb[y * 36 + x] = paletteColour(c);
            // The disabled copy: the same shape in grey, lit from above.
            image.argb[y * 36 + 18 + x] = paletteColour(c == 'k' || c == 'd' ? 'd' : 's');
        }
    }
    return image;
}

}  // namespace

const platform::Image& CloseGlyph() {
    static const platform::Image glyph = buildCloseGlyph();
    return glyph;
}

}  // namespace classlib::resources
