#pragma once
// Captions mark their accelerator with "&": "閉じる(&C)" shows "閉じる(C)"
// with the C underlined, and the key C (or Alt+C) acts on the control.
// "&&" stands for a literal "&".

#include <string>
#include <string_view>

#include "classlib/graphics/Canvas.h"

namespace classlib {

struct AcceleratedCaption {
    std::string text;            // the caption as shown, without the markers
    std::size_t underlineByte = std::string::npos;  // byte offset of the underlined character
    std::size_t underlineLength = 0;                // its length in bytes
    char32_t accelerator = 0;    // lower-case accelerator character, 0 if none
};

AcceleratedCaption ParseAccelerator(std::string_view caption);

// Whether `key` (as typed, any case) is the accelerator of `caption`.
bool IsAccelerator(char32_t key, std::string_view caption);

// Draws `caption` as one line in the canvas's font, the top-left of the line
// at `origin`, with its accelerator character underlined; `backend`
// measures where the underline goes.
void DrawAcceleratedText(TCanvas& canvas, platform::Backend& backend, Point origin,
                         const AcceleratedCaption& caption);

}  // namespace classlib
