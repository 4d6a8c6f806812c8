#pragma once
// Fontconfig's first use reads its whole configuration: some sixty XML files
// and the font caches, about as long as everything else the program does
// before its window exists. None of that needs the display, so it runs on a
// thread of its own while the connection to the X server is being set up
// (the input method and locale work there is of the same size), and the
// first user of fontconfig waits for it with finish().

#include <thread>

namespace classlib::x11 {

class FontconfigWarmUp {
public:
    FontconfigWarmUp() = default;
    ~FontconfigWarmUp();
    FontconfigWarmUp(const FontconfigWarmUp&) = delete;
    FontconfigWarmUp& operator=(const FontconfigWarmUp&) = delete;

    // Starts reading the configuration. Where no thread can be started,
    // nothing happens here and fontconfig reads it at its first use, as it
    // would anyway.
    void start();
    // Waits until the configuration has been read (or the attempt failed:
    // fontconfig then tries again, and reports, at its next use).
    void finish();

private:
    std::thread thread_;
};

}  // namespace classlib::x11
