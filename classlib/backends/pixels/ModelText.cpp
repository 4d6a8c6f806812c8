/*
 * Measures text by arithmetic alone, from the pixel height and the number of characters.
 */
#include "classlib/backends/pixels/ModelText.h"

#include "classlib/core/SysUtils.h"

namespace classlib::pixels {

platform::FontMetrics ModelText::metrics(const platform::FontSpec& font) {
    const int height = font.pixelHeight;
    return {height, height - height / 8};
}

int ModelText::width(const platform::FontSpec& font, std::string_view utf8) {
    int width = 0;
    // At height 15 an ASCII letter and a kana give 7 + 15 = 22.
    for (char32_t c : Utf8ToCodePoints(utf8)) width += c < 0x80 ? font.pixelHeight / 2 : font.pixelHeight;
    return width;
}

}  // namespace classlib::pixels
