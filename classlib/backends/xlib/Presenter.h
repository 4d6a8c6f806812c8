#pragma once
// Puts a window's picture (rows of 0x00RRGGBB, drawn in memory) on the
// window. On a TrueColor visual whose pixels are that very layout (depth 24
// or 32 on a little-endian machine) the rows are copied into an image the
// server shares with us (MIT-SHM) and put from there; where the server
// shares no memory (a remote display) the same image goes over the wire
// with XPutImage. Any other visual (15 and 16 bits, 8-bit PseudoColor) gets
// each pixel converted: by the visual's masks, or through colours
// allocated in the screen's colormap, the nearest one allocated when the
// colormap is full.
//
// Where the image can be shared, the window's picture lives in that very
// segment (the Presenter is its PixelStore), so it is painted where the
// server reads it and is held once, not twice.

#include <cstdint>
#include <map>
#include <memory>

#include <X11/Xlib.h>

#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/backends/xlib/XConnection.h"
#include "classlib/platform/Geometry.h"

namespace classlib::xlib {

class Presenter final : public pixels::PixelStore {
public:
    Presenter(const XConnection& connection, Window window);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The shared segment, made anew for this size, where the server
    // shares memory and the visual takes the picture's rows as they are.
    [[nodiscard]] std::uint32_t* reserve(int width, int height) override;

    // To be called before the picture is painted: the server may still be
    // reading the last one out of the segment the picture lives in.
    void awaitServer();

    // Copies `rect` of the picture (`width` by `height`, rows with no
    // padding) to the same place on the window.
    void present(const std::uint32_t* pixels, int width, int height, const platform::Rect& rect);

    // The server is done with the shared image (its ShmCompletion event).
    void completed() { waitingForServer_ = false; }
    // The event type of ShmCompletion on this connection; -1 without it.
    [[nodiscard]] int completionEvent() const { return completionEvent_; }

private:
    struct SharedImage;
    [[nodiscard]] bool sameLayout() const;
    bool makeShared(int width, int height);
    void putShared(const platform::Rect& rect);
    bool presentShared(const std::uint32_t* pixels, int width, int height, const platform::Rect& rect);
    void presentConverted(const std::uint32_t* pixels, int width, const platform::Rect& rect);
    [[nodiscard]] unsigned long pixelFor(std::uint32_t rgb);
    [[nodiscard]] unsigned long allocated(std::uint32_t rgb);

    const XConnection& connection_;
    Window window_;
    GC gc_;
    std::unique_ptr<SharedImage> shared_;
    bool sharedFailed_ = false;
    bool waitingForServer_ = false;
    int completionEvent_ = -1;
    // Indexed visuals: the colours allocated so far, by 0x00RRGGBB.
    std::map<std::uint32_t, unsigned long> colours_;
    bool colormapFull_ = false;
};

}  // namespace classlib::xlib
