// headless_view OUT.ppm [ACTION...]: the signal window on the headless
// backend, as the unit tests see it, after the user's ACTIONs, written as
// a binary PPM of its client area. The desktop suite compares it with the
// real program's window on X11 (tests/desktop/test_same_pixels.py), so
// that the pixels the unit tests read are known to be the desktop's.
//
// Actions: "click:X,Y" (the left button at client point X,Y), "tab".

#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainIcon.h"
#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/forms/Application.h"
#include "signal/TForm1.h"

namespace {

bool perform(classlib::headless::HeadlessBackend& backend, const std::string& action) {
    if (action == "tab") {
        backend.press(classlib::platform::Key::Tab);
        return true;
    }
    int x = 0;
    int y = 0;
    if (std::sscanf(action.c_str(), "click:%d,%d", &x, &y) == 2) {
        backend.click({x, y});
        return true;
    }
    return false;
}

bool writePpm(const classlib::headless::Raster& raster, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", raster.width(), raster.height());
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            const classlib::platform::Rgb c = raster.at(x, y);
            const unsigned char rgb[3] = {c.r, c.g, c.b};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: headless_view OUT.ppm [click:X,Y | tab]...\n");
        return 2;
    }
    classlib::headless::HeadlessBackend backend;
    {
        classlib::TApplication app(backend, "Shingo", MainIcon());
        classlib::accessibility::PublishForms(app);
        ContinueCount = 0;
        app.CreateForm(Form1);
        Form1->Show();
        backend.activate();
        for (int i = 2; i < argc; ++i) {
            if (!perform(backend, argv[i])) {
                std::fprintf(stderr, "headless_view: unknown action %s\n", argv[i]);
                Form1 = nullptr;
                return 2;
            }
        }
        backend.paintPending();
        Form1 = nullptr;
        if (!writePpm(backend.raster(), argv[1])) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
