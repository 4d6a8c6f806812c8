// The least a Wayland program can do to show the signal with its text: one
// xdg_shell toplevel of the signal's client size (692 x 249) drawn by the
// client into wl_shm memory, the button face, the three dark lamps (each a
// filled circle with a one-pixel black outline, as the Xlib floor draws
// them) and one line of Japanese text in IPAPGothic, found through
// fontconfig and rasterised with FreeType, as the program draws its
// captions. No toolkit, no decorations of its own (sway draws them).
//
//   wayland_lamps              show the window and wait for the close
//   wayland_lamps --step MS    also step blue -> yellow -> red every MS
//                              milliseconds on a timerfd; the lamps are
//                              painted and committed at most once a frame
//                              (the next commit waits for the last one's
//                              frame callback), so the compositor gets one
//                              commit a frame however short the period
//
// It is the floor for start-up to the first frame and, with --step, for
// what stepping costs the compositor.

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 692;
constexpr int kHeight = 249;
constexpr int kStride = kWidth * 4;
constexpr std::uint32_t kFace = 0xD4D0C8;  // the button face

// The lamps' circles: the largest circle centred in each 129 x 113 box.
struct Lamp {
    int left, top, size;
    std::uint32_t dark, lit;  // 0x00RRGGBB, wl_shm's XRGB8888
};
constexpr Lamp kLamps[3] = {
    {24, 16, 113, 0x000044, 0x0000FF},
    {152, 16, 113, 0x555500, 0xFFFF00},
    {280, 16, 113, 0x660000, 0xFF0000},
};

// The text starts where the caption of the signal's first button sits, as
// in the FLTK floor, so the same pixels can be looked for.
constexpr const char* kText = "青信号 黄 赤 リセット 連続";
constexpr int kTextX = 446;
constexpr int kTextBaseline = 80;
constexpr int kTextPixels = 19;

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;  // the compositor holds it
};

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    bool closed = false;
    Buffer buffers[2];
    wl_callback* frame = nullptr;  // the last commit's frame is still to come
    bool dirty = false;            // a step not yet committed
    int lit = -1;                  // no lamp lit yet
};

void paintLamp(std::uint32_t* pixels, const Lamp& lamp, bool lit) {
    // A pixel belongs to the circle when its centre lies within it; the
    // outermost pixel of the circle's edge is the black outline.
    const double radius = lamp.size / 2.0;
    const double cx = lamp.left + radius;
    const double cy = lamp.top + radius;
    for (int y = lamp.top; y < lamp.top + lamp.size; ++y) {
        for (int x = lamp.left; x < lamp.left + lamp.size; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double d2 = dx * dx + dy * dy;
            if (d2 > radius * radius) continue;
            pixels[y * kWidth + x] = d2 > (radius - 1) * (radius - 1) ? 0x000000 : (lit ? lamp.lit : lamp.dark);
        }
    }
}

void paintLamps(std::uint32_t* pixels, int lit) {
    for (int i = 0; i < 3; ++i) paintLamp(pixels, kLamps[i], i == lit);
}

// One UTF-8 sequence at `text`; advances it.
char32_t nextCodepoint(const char*& text) {
    const auto lead = static_cast<unsigned char>(*text++);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? lead & 0x07u : more == 2 ? lead & 0x0Fu : more == 1 ? lead & 0x1Fu : lead;
    while (more-- > 0 && *text != '\0') c = (c << 6) | (static_cast<unsigned char>(*text++) & 0x3Fu);
    return c;
}

// The text in black on the face, through fontconfig's choice of file for
// the family and FreeType's grey glyphs.
bool paintText(std::uint32_t* pixels) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
        if (match != nullptr) FcPatternDestroy(match);
        return false;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const bool opened = FT_Init_FreeType(&library) == 0 &&
                        FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0;
    FcPatternDestroy(match);
    if (!opened) {
        if (library != nullptr) FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kTextPixels);
    int penX = kTextX;
    for (const char* p = kText; *p != '\0';) {
        const char32_t c = nextCodepoint(p);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = kTextBaseline - glyph->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= kHeight) continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = penX + glyph->bitmap_left + static_cast<int>(column);
                if (x < 0 || x >= kWidth) continue;
                const unsigned coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                std::uint32_t& pixel = pixels[y * kWidth + x];
                std::uint32_t blended = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned channel = (pixel >> shift) & 0xFFu;
                    blended |= (channel * (255u - coverage) / 255u) << shift;
                }
                pixel = blended;
            }
        }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener bufferListener{released};

void commit(Client& client);

void frameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& client = *static_cast<Client*>(data);
    wl_callback_destroy(callback);
    client.frame = nullptr;
    if (client.dirty) commit(client);
}
const wl_callback_listener frameListener{frameDone};

// The lamps as they are now into a buffer the compositor does not hold,
// and that buffer committed with a frame callback; without a free buffer
// the step waits for a release.
void commit(Client& client) {
    Buffer* free = nullptr;
    for (Buffer& b : client.buffers)
        if (!b.busy) free = &b;
    if (free == nullptr) return;
    paintLamps(free->pixels, client.lit);
    client.dirty = false;
    free->busy = true;
    wl_surface_attach(client.surface, free->buffer, 0, 0);
    wl_surface_damage_buffer(client.surface, kLamps[0].left, kLamps[0].top,
                             kLamps[2].left + kLamps[2].size - kLamps[0].left, kLamps[0].size);
    client.frame = wl_surface_frame(client.surface);
    wl_callback_add_listener(client.frame, &frameListener, &client);
    wl_surface_commit(client.surface);
}

void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener{ping};

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Client*>(data)->configured = true;
}
const xdg_surface_listener surfaceListener{surfaceConfigure};

void toplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void toplevelClose(void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; }
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, toplevelBounds, toplevelCapabilities};

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& client = *static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client.wmBase, &wmBaseListener, &client);
    }
}
void removed(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{announced, removed};

// Two buffers in one memfd pool, both holding the face and the text.
bool makeBuffers(Client& client) {
    const int fd = memfd_create("wayland_lamps", MFD_CLOEXEC);
    const std::size_t size = static_cast<std::size_t>(kStride) * kHeight * 2;
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return false;
    wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, static_cast<std::int32_t>(size));
    close(fd);
    auto* first = static_cast<std::uint32_t*>(memory);
    std::fill_n(first, kWidth * kHeight, kFace);
    if (!paintText(first)) std::fprintf(stderr, "wayland_lamps: no IPAPGothic through fontconfig\n");
    for (int i = 0; i < 2; ++i) {
        Buffer& b = client.buffers[i];
        b.pixels = first + static_cast<std::ptrdiff_t>(i) * kWidth * kHeight;
        if (i > 0) std::copy_n(first, kWidth * kHeight, b.pixels);
        b.buffer = wl_shm_pool_create_buffer(pool, i * kStride * kHeight, kWidth, kHeight, kStride,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    wl_shm_pool_destroy(pool);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long stepMs = 0;
    if (argc == 3 && std::strcmp(argv[1], "--step") == 0) stepMs = std::strtol(argv[2], nullptr, 10);
    else if (argc != 1) {
        std::fprintf(stderr, "usage: wayland_lamps [--step MS]\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_lamps: cannot connect to the compositor\n");
        return 1;
    }
    Client client;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &client);
    wl_display_roundtrip(display);
    if (client.compositor == nullptr || client.shm == nullptr || client.wmBase == nullptr) {
        std::fprintf(stderr, "wayland_lamps: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    client.surface = wl_compositor_create_surface(client.compositor);
    client.xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, client.surface);
    xdg_surface_add_listener(client.xdgSurface, &surfaceListener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.xdgSurface);
    xdg_toplevel_add_listener(client.toplevel, &toplevelListener, &client);
    xdg_toplevel_set_title(client.toplevel, "wayland_lamps");
    xdg_toplevel_set_app_id(client.toplevel, "wayland_lamps");
    // A fixed size, so that a tiling compositor floats it at that size.
    xdg_toplevel_set_min_size(client.toplevel, kWidth, kHeight);
    xdg_toplevel_set_max_size(client.toplevel, kWidth, kHeight);
    wl_surface_commit(client.surface);
    // The picture is made while the compositor answers the first commit.
    if (!makeBuffers(client)) {
        std::fprintf(stderr, "wayland_lamps: no shared memory for the buffers\n");
        return 1;
    }
    while (!client.configured && wl_display_dispatch(display) >= 0) {
    }
    // The first frame: the whole buffer.
    Buffer& first = client.buffers[0];
    paintLamps(first.pixels, client.lit);
    first.busy = true;
    wl_surface_attach(client.surface, first.buffer, 0, 0);
    wl_surface_damage_buffer(client.surface, 0, 0, kWidth, kHeight);
    client.frame = wl_surface_frame(client.surface);
    wl_callback_add_listener(client.frame, &frameListener, &client);
    wl_surface_commit(client.surface);
    wl_display_flush(display);

    int timer = -1;
    if (stepMs > 0) {
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        itimerspec schedule{};
        schedule.it_interval.tv_sec = stepMs / 1000;
        schedule.it_interval.tv_nsec = (stepMs % 1000) * 1'000'000L;
        schedule.it_value = schedule.it_interval;
        timerfd_settime(timer, 0, &schedule, nullptr);
    }
    std::uint64_t steps = 0;
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {timer, POLLIN, 0}};
    while (!client.closed) {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        if (poll(fds, timer >= 0 ? 2 : 1, -1) < 0) {
            wl_display_cancel_read(display);
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) break;
        } else {
            wl_display_cancel_read(display);
        }
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) break;
        wl_display_dispatch_pending(display);
        if (timer >= 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t expirations = 0;
            if (read(timer, &expirations, sizeof expirations) == sizeof expirations) {
                // One step per wake-up, like a window system timer.
                client.lit = static_cast<int>(steps++ % 3);
                client.dirty = true;
            }
        }
        // A step waits for the last commit's frame, or for a buffer the
        // compositor has let go of.
        if (client.dirty && client.frame == nullptr) commit(client);
    }
    wl_display_disconnect(display);
    return 0;
}
