/*
 * Turns a marked caption into shown text plus one accelerator character, then matches keys and
 * draws from that result. The parser records the underline as a byte range of the stripped text,
 * and the drawing measures that same range. Matching parses the caption afresh on each call, so no
 * state is kept here.
 */
#include "classlib/controls/Accelerator.h"

#include "classlib/core/SysUtils.h"

namespace classlib {
namespace {

char32_t lowerAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c; }

}  // namespace

AcceleratedCaption ParseAccelerator(std::string_view caption) {
    AcceleratedCaption out;
    std::size_t i = 0;
    while (i < caption.size()) {
        // A lone "&" at the very end marks nothing and is copied as ordinary text.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            if (caption[i + 1] == '&') {
                out.text.push_back('&');
                i += 2;
                continue;
            }
            // The last marker wins, as it does for the platform's captions.
            const std::size_t len =
                std::min(Utf8SequenceLength(static_cast<unsigned char>(caption[i + 1])), caption.size() - i - 1);
            // Taken before the append, so the offset points into the stripped text: "A&bc" gives
            // text "Abc", offset 1, length 1 and accelerator 'b'.
            out.underlineByte = out.text.size();
            out.underlineLength = len;
            const std::u32string cp = Utf8ToCodePoints(caption.substr(i + 1, len));
            out.accelerator = cp.empty() ? 0 : lowerAscii(cp.front());
            out.text.append(caption.substr(i + 1, len));
            i += 1 + len;
            continue;
        }
        out.text.push_back(caption[i]);
        ++i;
    }
    return out;
}

bool IsAccelerator(char32_t key, std::string_view caption) {
    const char32_t accel = ParseAccelerator(caption).accelerator;
    // The zero test keeps a key of 0 from matching a caption without a marker.
    return accel != 0 && accel == lowerAscii(key);
}

void DrawAcceleratedText(TCanvas& canvas, platform::Backend& backend, Point origin,
                         const AcceleratedCaption& caption) {
    canvas.TextOut(origin.x, origin.y, caption.text);
    if (caption.underlineByte == std::string::npos) return;
    const platform::FontSpec font = canvas.Font.ToFontSpec();
    // Both ends are measured as prefixes in the canvas's font, which the caller must have set
    // beforehand.
    const int x0 = backend.textWidth(font, caption.text.substr(0, caption.underlineByte));
    const int x1 = backend.textWidth(font, caption.text.substr(0, caption.underlineByte + caption.underlineLength));
    const int y = origin.y + backend.fontMetrics(font).ascent + 1;
    canvas.Line({origin.x + x0, y}, {origin.x + x1, y}, canvas.Font.Color());
}

}  // namespace classlib
