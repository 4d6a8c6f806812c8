// Reports what the font resolver picks and the metrics it computes, without
// opening a window.
#include <cstdio>
#include <string>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "classlib/backends/x11/FontResolver.h"
#include "classlib/backends/x11/XDisplay.h"

// Connects to the display, then puts several face names through one resolver, asking for a family
// twice per name: once for Latin text, once for Japanese. Two faces are then measured at four
// pixel sizes. Results are only printed, not compared with expected values, so the exit code says
// nothing about them.
int main() {
    classlib::x11::connectDisplay("x11probe");
    classlib::x11::FontResolver fonts("x11probe");
    const std::string gothic = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
    const std::string japanese = "\u4FE1\u53F7\u6A5F";
    for (const std::string& face : {gothic, std::string("DejaVu Sans"), std::string("Arial"),
                                    std::string("MS Sans Serif"), std::string("IPAGothic")}) {
        // The width in %-16s counts bytes: in UTF-8 the gothic name takes 22, so it gets no
        // padding.
        std::printf("%-16s latin -> %-12s japanese -> %s\n", face.c_str(),
                    fonts.familyFor(face, "ABC").c_str(), fonts.familyFor(face, japanese).c_str());
    }
    for (int px : {12, 15, 19, 24}) {
        auto m = fonts.metrics({gothic, px});
        auto d = fonts.metrics({"DejaVu Sans", px});
        std::printf(
            "%2d px: gothic height %d ascent %d | DejaVu Sans height %d ascent %d | "
            "width(\"%s ABC\") %d\n",
            px, m.height, m.ascent, d.height, d.ascent, japanese.c_str(),
            fonts.textWidth({gothic, px}, japanese + " ABC"));
    }
    std::printf("dpi %d\n", classlib::x11::readScreenDpi());
    return 0;
}
