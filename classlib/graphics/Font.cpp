/*
 * Setters store a value and then fire OnChange, but return early when the value is already held,
 * so a handler that writes the same value back does not recurse.
 */
#include "classlib/graphics/Font.h"

namespace classlib {

void TFont::SetName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (charset == charset_) return;
    charset_ = charset;
    Changed();
}

void TFont::SetColor(TColor colour) {
    if (colour == color_) return;
    color_ = colour;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height == height_) return;
    height_ = height;
    Changed();
}

void TFont::Assign(const TFont& other) {
    // The fields are copied directly, not through the setters, so several differences still notify
    // once; OnChange itself stays this font's own.
    if (*this == other) return;
    name_ = other.name_;
    charset_ = other.charset_;
    color_ = other.color_;
    height_ = other.height_;
    Changed();
}

void TPen::SetColor(TColor colour) {
    if (colour == color_) return;
    color_ = colour;
    // Calling an empty std::function throws, hence the test.
    if (OnChange) OnChange();
}

void TPen::SetWidth(int width) {
    if (width == width_) return;
    width_ = width;
    if (OnChange) OnChange();
}

void TBrush::SetColor(TColor colour) {
    if (colour == color_) return;
    color_ = colour;
    if (OnChange) OnChange();
}

}  // namespace classlib
