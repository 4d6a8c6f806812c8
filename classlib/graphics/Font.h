#pragma once
// TFont, TPen and TBrush: the drawing settings of a component. Each calls
// its OnChange after an actual change, so the component can refit and
// repaint; a write of the value already held does nothing.

#include <functional>
#include <string>

#include "classlib/core/Color.h"
#include "classlib/platform/Backend.h"

namespace classlib {

enum class TFontCharset { Default, ShiftJis };

class TFont {
public:
    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] TFontCharset Charset() const { return charset_; }
    [[nodiscard]] TColor Color() const { return color_; }
    // Negative: the character (em) height in pixels. Positive: the cell
    // height in pixels, internal leading included; treated as the em height
    // here, since every font the library draws with has none.
    [[nodiscard]] int Height() const { return height_; }

    void SetName(const std::string& name);
    void SetCharset(TFontCharset charset);
    void SetColor(TColor colour);
    void SetHeight(int height);
    // Copies every setting of `other`, with one notification at most.
    void Assign(const TFont& other);

    [[nodiscard]] int PixelHeight() const { return height_ < 0 ? -height_ : height_; }
    [[nodiscard]] platform::FontSpec ToFontSpec() const { return {name_, PixelHeight()}; }

    std::function<void()> OnChange;

    friend bool operator==(const TFont& a, const TFont& b) {
        return a.name_ == b.name_ && a.charset_ == b.charset_ && a.color_ == b.color_ &&
               a.height_ == b.height_;
    }

private:
    void Changed() const {
        if (OnChange) OnChange();
    }
    std::string name_ = "Tahoma";
    TFontCharset charset_ = TFontCharset::Default;
    TColor color_ = clWindowText;
    int height_ = -11;
};

class TPen {
public:
    [[nodiscard]] TColor Color() const { return color_; }
    [[nodiscard]] int Width() const { return width_; }
    void SetColor(TColor colour);
    void SetWidth(int width);
    std::function<void()> OnChange;

private:
    TColor color_ = clBlack;
    int width_ = 1;
};

class TBrush {
public:
    [[nodiscard]] TColor Color() const { return color_; }
    void SetColor(TColor colour);
    std::function<void()> OnChange;

private:
    TColor color_ = clWhite;
};

}  // namespace classlib
