#pragma once
// TBitBtn: a push button that draws a glyph beside its caption. Its Kind
// supplies a stock caption, glyph and action; bkClose closes the form the
// button sits on when clicked. In a scaled layout the glyph grows by the
// whole factor nearest to the layout's, so that it keeps its crisp pixels
// and still matches the text beside it.

#include "classlib/controls/Button.h"

namespace classlib {

enum class TBitBtnKind { bkCustom, bkClose };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);

    // Applying a kind to a button with no caption gives it the kind's text.
    void SetKind(TBitBtnKind kind);

    // The glyph as drawn: grown by the layout's whole scale factor.
    [[nodiscard]] const platform::Image* DrawnGlyph() const;

    void Click() override;
    void ChangeScale(int m, int d) override;

protected:
    void PaintContent(TCanvas& canvas, bool pressed) override;

private:
    TBitBtnKind kind_ = TBitBtnKind::bkCustom;
    void UpdateDrawnGlyph();

    const platform::Image* glyph_ = nullptr;
    // The layout's scale so far, and the glyph drawn at its whole factor
    // (empty while that factor is 1).
    int scaleNumerator_ = 1;
    int scaleDenominator_ = 1;
    platform::Image scaledGlyph_;
    int numGlyphs_ = 1;
    // The glyph sits left of the caption, this far from it, and the two are
    // centred together in the button.
    int spacing_ = 4;
};

}  // namespace classlib
