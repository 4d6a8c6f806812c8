// The toolkit's floor: a minimal FLTK window of the signal's client size
// (692 x 249) that draws one line of Japanese text in IPAPGothic through
// Xft, and nothing else. It uses the same window class as our X11 backend
// (Fl_Double_Window), so the difference to the real program is what our
// library, its layout and its fonts add on top of FLTK.
//
// The text starts where the caption of the signal's "青" button sits, so the
// start-up probe can look for the same dark pixels in both windows.
//
// It opens the display the way our backend does, XOpenDisplay handed to
// fl_open_display(Display*). FLTK's own fl_open_display() would first call
// setlocale(LC_CTYPE, ""), and under a UTF-8 locale Xlib then parses the
// large en_US.UTF-8 compose table when FLTK opens the input method (about
// 50 million instructions here), a cost our program does not pay: the floor
// would no longer be a floor.

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>

namespace {

class TextWindow final : public Fl_Double_Window {
public:
    TextWindow() : Fl_Double_Window(692, 249, "fltk_text") { end(); }

protected:
    void draw() override {
        fl_color(212, 208, 200);
        fl_rectf(0, 0, w(), h());
        fl_color(FL_BLACK);
        fl_font(FL_FREE_FONT, 19);
        fl_draw("青信号 黄 赤 リセット 連続", 446, 80);
    }
};

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "fltk_text: cannot open the display\n");
        return 1;
    }
    fl_open_display(display);
    // The leading space asks FLTK for the regular style of the family.
    Fl::set_font(FL_FREE_FONT, " IPAPGothic");
    TextWindow window;
    window.xclass("fltk_text");
    window.show();
    return Fl::run();
}
