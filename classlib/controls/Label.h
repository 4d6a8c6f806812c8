#pragma once
// TLabel: windowless text. With AutoSize on, it fits its box to its caption
// in its font (one line, tabs expanded) once the layout is applied and again
// after every change of caption or font, keeping its left edge.

#include "classlib/controls/Accelerator.h"
#include "classlib/controls/Control.h"

namespace classlib {

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    [[nodiscard]] bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);

    // The caption as drawn: accelerator markers removed, tabs expanded.
    [[nodiscard]] std::string DisplayText() const;
    [[nodiscard]] AcceleratedCaption Shown() const;

    void Paint(TCanvas& canvas) override;
    void Loaded() override;

    // Static text, read as it is drawn.
    [[nodiscard]] std::string AccessibleCaption() const override;
    [[nodiscard]] std::optional<std::string> AccessibleText() const override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustBounds();
    bool autoSize_ = true;
    bool showAccelChar_ = true;
};

}  // namespace classlib
