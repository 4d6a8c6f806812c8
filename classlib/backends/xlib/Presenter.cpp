/*
 * Puts a window's picture on the screen by one of three routes: a segment shared with the server,
 * a plain image sent over the connection, or a pixel-by-pixel conversion. Each present clips its
 * rectangle, tries the first two where the visual holds pixels just as the picture does, and
 * otherwise converts. One segment at most is held at a time; reserve hands it out for painting,
 * and putting it marks the server as still reading. That mark is waited out before the segment is
 * replaced or copied into, and awaitServer does the same for a caller about to paint in place.
 */
#include "classlib/backends/xlib/Presenter.h"

#include "classlib/backends/xlib/PixelFormat.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace classlib::xlib {
namespace {

// XShmAttach fails asynchronously (BadAccess from a server on another
// machine, say); the handler notes that it did while we wait for the
// answer. Only one attach is checked at a time, on the GUI thread.
bool attachFailed = false;
// While installed, this stands in for Xlib's default handler, which would end the program on the
// error. Xlib ignores the return value.
int noteAttachFailure(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

}  // namespace

// Owns one attached segment and its image header. A null image means there is nothing to release,
// so makeShared fills it in only once the attach has been tried and clears it again when that
// failed.
struct Presenter::SharedImage {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    Display* display = nullptr;
    ~SharedImage() {
        if (image == nullptr) return;
        XShmDetach(display, &info);
        XDestroyImage(image);  // a shared image's destroy leaves its data alone
        shmdt(info.shmaddr);
    }
};

Presenter::Presenter(const XConnection& connection, Window window)
    : connection_(connection), window_(window), gc_(XCreateGC(connection.display(), window, 0, nullptr)) {
    // Copies need no NoExpose event each.
    XSetGraphicsExposures(connection_.display(), gc_, False);
    // Extension event numbers are handed out by the server at run time, so the type is the
    // extension's base plus the offset.
    if (connection_.sharedMemory()) completionEvent_ = XShmGetEventBase(connection_.display()) + ShmCompletion;
}

// Both releases go through the connection's display, so the connection must outlive the Presenter.
Presenter::~Presenter() {
    shared_.reset();
    XFreeGC(connection_.display(), gc_);
}

// True when a picture row can be sent byte for byte. For example 0x00123456 lies in little-endian
// memory as 56 34 12 00, which is what an LSBFirst server with these masks reads.
bool Presenter::sameLayout() const {
    const Visual* visual = connection_.visual();
    return visual->c_class == TrueColor && (connection_.depth() == 24 || connection_.depth() == 32) &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
           ImageByteOrder(connection_.display()) == LSBFirst && std::endian::native == std::endian::little;
}

void Presenter::present(const std::uint32_t* pixels, int width, int height, const platform::Rect& rect) {
    // Clipping keeps the later row arithmetic inside the picture: with a 100 by 50 picture, a
    // rectangle from 90,40 to 120,60 becomes 90,40 to 100,50.
    const platform::Rect area = rect.intersected({0, 0, width, height});
    if (area.empty()) return;
    if (sameLayout() && presentShared(pixels, width, height, area)) return;
    presentConverted(pixels, width, area);
}

// Replaces the segment with one of the given size; any pointer into the old one is dead
// afterwards. Every failure sets sharedFailed_, which is never cleared, so later pictures go over
// the wire without trying again.
bool Presenter::makeShared(int width, int height) {
    Display* display = connection_.display();
    // The server may still be reading the old segment, which is about to be detached.
    if (waitingForServer_) XSync(display, False);
    waitingForServer_ = false;
    shared_.reset();
    auto made = std::make_unique<SharedImage>();
    made->display = display;
    XImage* image = XShmCreateImage(display, connection_.visual(), static_cast<unsigned>(connection_.depth()),
                                    ZPixmap, nullptr, &made->info, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (image == nullptr) {
        sharedFailed_ = true;
        return false;
    }
    made->info.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height),
               IPC_CREAT | 0600);
    if (made->info.shmid < 0) {
        XDestroyImage(image);
        sharedFailed_ = true;
        return false;
    }
    made->info.shmaddr = image->data = static_cast<char*>(shmat(made->info.shmid, nullptr, 0));
    made->info.readOnly = False;
    // Marked for removal now: the segment goes when both sides let go,
    // even if this process dies.
    shmctl(made->info.shmid, IPC_RMID, nullptr);
    if (made->info.shmaddr == reinterpret_cast<char*>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        sharedFailed_ = true;
        return false;
    }
    // Flushes out errors of earlier requests while the previous handler is still in place, so that
    // they are not taken for a failed attach.
    XSync(display, False);
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(noteAttachFailure);
    XShmAttach(display, &made->info);
    // Waits for the server's verdict on the attach; without it the error could arrive after the
    // previous handler is back.
    XSync(display, False);
    XSetErrorHandler(previous);
    made->image = image;
    if (attachFailed) {
        // Not attached: only our side lets go of the segment.
        shmdt(made->info.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        // Keeps the SharedImage destructor from detaching and unmapping a second time.
        made->image = nullptr;
        sharedFailed_ = true;
        return false;
    }
    shared_ = std::move(made);
    return true;
}

std::uint32_t* Presenter::reserve(int width, int height) {
    // The order matters: the segment is made only after the cheap checks pass, and shared_ is read
    // only after makeShared succeeded. Rows must be exactly width * 4 bytes because the picture
    // has no padding.
    if (!sameLayout() || !connection_.sharedMemory() || sharedFailed_ || width <= 0 || height <= 0 ||
        !makeShared(width, height) || shared_->image->bytes_per_line != width * 4)
        return nullptr;
    return reinterpret_cast<std::uint32_t*>(shared_->image->data);
}

void Presenter::awaitServer() {
    if (waitingForServer_) XSync(connection_.display(), False);
    waitingForServer_ = false;
}

bool Presenter::presentShared(const std::uint32_t* pixels, int width, int height, const platform::Rect& rect) {
    Display* display = connection_.display();
    if (!connection_.sharedMemory() || sharedFailed_) {
        // The same layout over the wire: the picture's own rows are the
        // image, nothing is converted.
        XImage image{};
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = connection_.depth();
        image.bytes_per_line = width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = 0xff0000;
        image.green_mask = 0xff00;
        image.blue_mask = 0xff;
        // Fills in the function pointers that XPutImage works through. The image is never
        // destroyed, since its data belongs to the caller.
        if (XInitImage(&image) == 0) return false;
        XPutImage(display, window_, gc_, &image, rect.left, rect.top, rect.left, rect.top,
                  static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()));
        return true;
    }
    if (shared_ && pixels == reinterpret_cast<const std::uint32_t*>(shared_->image->data)) {
        // The picture lives in the segment: nothing to copy.
        putShared(rect);
        return true;
    }
    // On failure sharedFailed_ is now set, so the repeated call takes the wire branch above and
    // goes no deeper.
    if ((!shared_ || shared_->image->width != width || shared_->image->height != height) &&
        !makeShared(width, height))
        return presentShared(pixels, width, height, rect);
    // The server may still be reading the last picture out of the segment.
    if (waitingForServer_) XSync(display, False);
    XImage* image = shared_->image;
    const auto rowBytes = static_cast<std::size_t>(rect.width()) * 4;
    for (int y = rect.top; y < rect.bottom; ++y) {
        // With a width of 100, row 2 and left 10, the source is pixel 210 and the target byte 2 *
        // 400 + 40 = 840, the same pixel.
        std::memcpy(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + rect.left * 4,
                    pixels + static_cast<std::ptrdiff_t>(y) * width + rect.left, rowBytes);
    }
    putShared(rect);
    return true;
}

void Presenter::putShared(const platform::Rect& rect) {
    // The final True asks for a ShmCompletion event once the server has read the image.
    XShmPutImage(connection_.display(), window_, gc_, shared_->image, rect.left, rect.top, rect.left, rect.top,
                 static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()), True);
    waitingForServer_ = true;
}

void Presenter::presentConverted(const std::uint32_t* pixels, int width, const platform::Rect& rect) {
    Display* display = connection_.display();
    XImage* image = XCreateImage(display, connection_.visual(), static_cast<unsigned>(connection_.depth()), ZPixmap,
                                 0, nullptr, static_cast<unsigned>(rect.width()),
                                 static_cast<unsigned>(rect.height()), 32, 0);
    if (image == nullptr) return;
    // The size comes from bytes_per_line because rows are padded to 32 bits: five 16-bit pixels
    // take 12 bytes, not 10. It must be malloc, as XDestroyImage releases the data with free.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                                 static_cast<std::size_t>(rect.height())));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return;
    }
    // Runs of one colour are common (the face, the ground), so the last
    // conversion is kept.
    std::uint32_t lastRgb = 0;
    // Matches the starting lastRgb of 0, so a picture that begins with black gets a valid pixel.
    unsigned long lastPixel = pixelFor(0);
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = rect.left; x < rect.right; ++x) {
            const std::uint32_t rgb = row[x] & 0xffffffu;
            if (rgb != lastRgb) {
                lastRgb = rgb;
                lastPixel = pixelFor(rgb);
            }
            // The image covers only the rectangle, so its origin is the rectangle's corner.
            // XPutPixel takes care of the image's depth and byte order.
            XPutPixel(image, x - rect.left, y - rect.top, lastPixel);
        }
    }
    XPutImage(display, window_, gc_, image, 0, 0, rect.left, rect.top, static_cast<unsigned>(rect.width()),
              static_cast<unsigned>(rect.height()));
    XDestroyImage(image);  // frees the data too
}

unsigned long Presenter::pixelFor(std::uint32_t rgb) {
    const Visual* visual = connection_.visual();
    if (visual->c_class == TrueColor || visual->c_class == DirectColor)
        return trueColourPixel(rgb, visual->red_mask, visual->green_mask, visual->blue_mask);
    return allocated(rgb);
}

// Each colour is settled once and remembered, which spares a round trip to the server for every
// further pixel of it.
unsigned long Presenter::allocated(std::uint32_t rgb) {
    if (const auto found = colours_.find(rgb); found != colours_.end()) return found->second;
    if (!colormapFull_) {
        XColor colour{};
        // Widens 8 bits to X's 16 by repeating the byte: 0x80 becomes 0x8080 and 0xff becomes
        // 0xffff, so full intensity stays full.
        colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xffu) * 0x101u);
        colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xffu) * 0x101u);
        colour.blue = static_cast<unsigned short>((rgb & 0xffu) * 0x101u);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(connection_.display(), connection_.colormap(), &colour) != 0) {
            colours_.emplace(rgb, colour.pixel);
            return colour.pixel;
        }
        colormapFull_ = true;
    }
    // The colormap is full: the nearest colour we hold.
    unsigned long best = BlackPixel(connection_.display(), connection_.screen());
    // Any held colour beats this start value, so black is used only when none is held. The largest
    // squared distance is 3 * 255 * 255 = 195075.
    long bestDistance = LONG_MAX;
    for (const auto& [held, pixel] : colours_) {
        const long dr = static_cast<long>((held >> 16) & 0xffu) - static_cast<long>((rgb >> 16) & 0xffu);
        const long dg = static_cast<long>((held >> 8) & 0xffu) - static_cast<long>((rgb >> 8) & 0xffu);
        const long db = static_cast<long>(held & 0xffu) - static_cast<long>(rgb & 0xffu);
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = pixel;
        }
    }
    // The substitute is remembered too, so the search runs once per colour.
    colours_.emplace(rgb, best);
    return best;
}

}  // namespace classlib::xlib
