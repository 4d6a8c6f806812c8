/*
 * Adds a picture to the push button and, for the close kind, closes the parent after the ordinary
 * click. The kind chooses a glyph strip, the accumulated layout scale decides whether an enlarged
 * copy is made, and painting takes whichever of the two is current. Whatever changes the glyph or
 * the scale must refresh that copy before repainting.
 */
#include "classlib/controls/BitBtn.h"

#include <numeric>

#include "classlib/controls/ControlParent.h"
#include "classlib/graphics/ImageScale.h"
#include "classlib/resources/BitmapResources.h"

namespace classlib {

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    if (kind_ == TBitBtnKind::bkClose) {
        glyph_ = &resources::CloseGlyph();
        numGlyphs_ = 2;
        // A caption set earlier is kept; only an empty one is replaced.
        if (Caption().empty()) SetCaption("閉じる(&C)");
    } else {
        glyph_ = nullptr;
        numGlyphs_ = 1;
    }
    UpdateDrawnGlyph();
    Invalidate();
}

void TBitBtn::ChangeScale(int m, int d) {
    TButton::ChangeScale(m, d);
    // The ratio is accumulated, not a rounded factor, so successive scalings lose nothing: 3/2
    // followed by 2/3 gives 6/6, reduced to 1/1.
    scaleNumerator_ *= m;
    scaleDenominator_ *= d;
    // Kept small across repeated scalings.
    const int common = std::gcd(scaleNumerator_, scaleDenominator_);
    if (common > 1) {
        scaleNumerator_ /= common;
        scaleDenominator_ /= common;
    }
    UpdateDrawnGlyph();
    Invalidate();
}

void TBitBtn::UpdateDrawnGlyph() {
    const int factor = WholeScaleFactor(scaleNumerator_, scaleDenominator_);
    scaledGlyph_ = (glyph_ == nullptr || factor == 1) ? platform::Image{} : ScaleImage(*glyph_, factor);
}

const platform::Image* TBitBtn::DrawnGlyph() const {
    // An empty scaled copy means factor 1, so the stock glyph is drawn directly.
    if (glyph_ == nullptr || scaledGlyph_.argb.empty()) return glyph_;
    return &scaledGlyph_;
}

void TBitBtn::Click() {
    // A close button may end the program: take what we need before OnClick.
    TControlParent* form = Parent();
    TButton::Click();
    if (kind_ == TBitBtnKind::bkClose && form != nullptr) form->Close();
}

void TBitBtn::PaintContent(TCanvas& canvas, bool pressed) {
    const int shift = pressed ? 1 : 0;
    const platform::Image* glyph = DrawnGlyph();
    const int glyphWidth = glyph == nullptr ? 0 : glyph->width / numGlyphs_;
    const int glyphHeight = glyph == nullptr ? 0 : glyph->height;
    const int textWidth = CaptionWidth(Caption());
    const int textHeight = Backend().fontMetrics(Font.ToFontSpec()).height;
    const int gap = (glyphWidth > 0 && textWidth > 0) ? spacing_ : 0;
    // Glyph and caption are centred together, each centred vertically.
    const int total = glyphWidth + gap + textWidth;
    // With width 75, a glyph 16 wide, gap 4 and text 30, the total is 50 and x is 12, or 13 when
    // pressed.
    const int x = (Width() - total) / 2 + shift;
    if (glyph != nullptr) {
        // The strip's second picture is the disabled one; a strip with one picture uses it for
        // both states.
        const int picture = (!Enabled() && numGlyphs_ > 1) ? 1 : 0;
        canvas.Draw(x, (Height() - glyphHeight) / 2 + shift, *glyph,
                    {picture * glyphWidth, 0, (picture + 1) * glyphWidth, glyphHeight});
    }
    PaintCaption(canvas, {x + glyphWidth + gap, (Height() - textHeight) / 2 + shift}, Caption());
}

}  // namespace classlib
