#pragma once
// TBitBtn: a push button that draws a glyph beside its caption. Its Kind
// supplies a stock caption, glyph and action; bkClose closes the form the
// button sits on when clicked.

#include "classlib/controls/Button.h"

namespace classlib {

enum class TBitBtnKind { bkCustom, bkClose };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);

    [[nodiscard]] TBitBtnKind Kind() const { return kind_; }
    // Applying a kind to a button with no caption gives it the kind's text.
    void SetKind(TBitBtnKind kind);

    [[nodiscard]] const platform::Image* Glyph() const { return glyph_; }
    [[nodiscard]] int NumGlyphs() const { return numGlyphs_; }
    [[nodiscard]] int Spacing() const { return spacing_; }
    [[nodiscard]] TButtonLayout Layout() const { return TButtonLayout::blGlyphLeft; }
    [[nodiscard]] int Margin() const { return margin_; }

    void Click() override;

protected:
    void PaintContent(TCanvas& canvas, bool pressed) override;

private:
    TBitBtnKind kind_ = TBitBtnKind::bkCustom;
    const platform::Image* glyph_ = nullptr;
    int numGlyphs_ = 1;
    int spacing_ = 4;
    int margin_ = -1;
};

}  // namespace classlib
