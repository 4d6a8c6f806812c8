#include "classlib/backends/wayland/WaylandWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "classlib/backends/linux/Keysyms.h"
#include "classlib/backends/pixels/PixelCanvas.h"

namespace classlib::wayland {
namespace {

// The layout's resolution at scale 1, as on every other desktop.
constexpr int kBaseDpi = 96;

// Rounded up: a buffer must be a whole number of logical pixels.
int roundUpTo(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

void WindowRegistry::remove(const WaylandWindow& window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
}

WaylandWindow* WindowRegistry::find(const wl_surface* surface) const {
    if (surface == nullptr) return nullptr;
    for (WaylandWindow* window : windows_)
        if (window->surface() == surface) return window;
    return nullptr;
}

bool WindowRegistry::anyShown() const {
    return std::any_of(windows_.begin(), windows_.end(), [](const WaylandWindow* w) { return w->shown(); });
}

WaylandWindow::WaylandWindow(WindowRegistry& registry, platform::WindowEvents& events, std::string_view className)
    : registry_(registry), events_(events), appId_(className) {
    WaylandConnection& connection = registry_.connection();
    surface_ = wl_compositor_create_surface(connection.compositor());
    static const wl_surface_listener surfaceListener{&WaylandWindow::onEnterOutput, &WaylandWindow::onLeaveOutput};
    wl_surface_add_listener(surface_, &surfaceListener, this);
    // Until the surface is on an output, the largest scale: never drawn
    // coarse and enlarged.
    scale_ = connection.preferredScale();
    picture_.resize(size_.width, size_.height);
    registry_.add(*this);
}

WaylandWindow::~WaylandWindow() {
    *alive_ = false;
    if (registry_.forget) registry_.forget(*this);
    registry_.remove(*this);
    destroyRole();
    for (Slot& slot : slots_) slot.buffer.reset();
    wl_surface_destroy(surface_);
    wl_display_flush(registry_.connection().display());
}

template <typename Call>
bool WaylandWindow::notify(Call&& call) {
    // The library may destroy this window from inside the call (closing a
    // form); the token tells whether we are still there afterwards.
    const std::shared_ptr<bool> alive = alive_;
    registry_.loop().guarded(std::forward<Call>(call));
    return *alive;
}

void WaylandWindow::setCaption(std::string_view utf8) {
    title_ = std::string(utf8);
    if (role_) role_->setTitle(title_);
}

void WaylandWindow::setClientSize(platform::Size size) {
    const platform::Size wanted{std::max(size.width, 1), std::max(size.height, 1)};
    requested_ = wanted;
    // A maximised window keeps the size the compositor gave it.
    if (last_.maximised && role_) return;
    if (wanted == size_) return;
    resizePicture(wanted);
    if (dialog_) setFixedSize();
    tellRoleTheSize();
}

void WaylandWindow::tellRoleTheSize() {
    if (!role_ || !configuredOnce_) return;
    const platform::Size buffer = bufferSize();
    role_->contentResized({buffer.width / scale_, buffer.height / scale_});
}

void WaylandWindow::resizePicture(platform::Size size) {
    size_ = size;
    picture_.resize(size.width, size.height);
    // Every buffer is the old size: each is made again when next used.
    for (Slot& slot : slots_) slot.stale.reset();
    damaged_.reset();
    damage({0, 0, size.width, size.height});
}

void WaylandWindow::setFixedSize() {
    // A dialog of fixed size, in the compositor's (logical) units.
    const platform::Size buffer = bufferSize();
    if (role_) role_->setFixedSize({buffer.width / scale_, buffer.height / scale_});
}

platform::Size WaylandWindow::bufferSize() const {
    return {roundUpTo(size_.width, scale_), roundUpTo(size_.height, scale_)};
}

void WaylandWindow::makeModalOver(platform::NativeWindow* owner) {
    // A dialog to the compositor: its parent's child, of a fixed size (so
    // that a tiling compositor floats it above its parent).
    dialog_ = true;
    owner_ = dynamic_cast<WaylandWindow*>(owner);
}

void WaylandWindow::createRole() {
    RoleSpec spec;
    spec.appId = appId_;
    spec.title = title_;
    if (dialog_) {
        if (owner_ != nullptr) spec.parent = owner_->role_.get();
        const platform::Size buffer = bufferSize();
        spec.fixedSize = platform::Size{buffer.width / scale_, buffer.height / scale_};
    }
    spec.maximised = showState_ == platform::ShowState::Maximized;
    last_ = {};
    configuredOnce_ = false;
    role_ = makeRole(registry_.connection(), surface_, *this, spec);
}

void WaylandWindow::destroyRole() {
    if (!role_) return;
    // Unmapped first (no buffer), so that a later show starts afresh.
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
    if (frame_ != nullptr) {
        wl_callback_destroy(frame_);
        frame_ = nullptr;
    }
    role_.reset();
    configuredOnce_ = false;
    shownSize_.reset();
    // What the buffers held is off the screen now.
    for (Slot& slot : slots_) slot.stale.reset();
}

void WaylandWindow::show(platform::ShowState state) {
    if (!role_) {
        showState_ = state;
        // xdg-shell has no way to map a window minimised: it is minimised
        // as soon as it is on screen.
        minimiseWhenMapped_ = state == platform::ShowState::MinimizedNoActivate;
        createRole();
        shown_ = true;
        return;
    }
    switch (state) {
        case platform::ShowState::Normal: role_->setMaximised(false); break;
        case platform::ShowState::Maximized: role_->setMaximised(true); break;
        case platform::ShowState::MinimizedNoActivate: role_->minimise(); break;
    }
    shown_ = true;
}

void WaylandWindow::hide() {
    destroyRole();
    shown_ = false;
    endPress();
    if (*alive_) setActive(false);
}

void WaylandWindow::invalidate(const platform::Rect& rect) {
    const platform::Rect r = rect.intersected({0, 0, size_.width, size_.height});
    if (!r.empty()) damage(r);
}

void WaylandWindow::damage(const platform::Rect& rect) { damaged_ = damaged_ ? damaged_->united(rect) : rect; }

void WaylandWindow::roleCloseRequested() {
    notify([this] { events_.closeRequested(); });
}

void WaylandWindow::roleWantsCommit() { wl_surface_commit(surface_); }

platform::Size WaylandWindow::sizeFor(const RoleConfigure& configure) const {
    // A size of 0 leaves it to us: the library's; a dialog keeps its own.
    if (configure.width > 0 && configure.height > 0 && !dialog_)
        return {configure.width * scale_, configure.height * scale_};
    return requested_;
}

platform::Size WaylandWindow::roleContentSize(const RoleConfigure& configure) const {
    const platform::Size size = sizeFor(configure);
    return {roundUpTo(size.width, scale_) / scale_, roundUpTo(size.height, scale_) / scale_};
}

void WaylandWindow::roleConfigured(const RoleConfigure& configure) {
    last_ = configure;
    const platform::Size size = sizeFor(configure);
    const bool first = !configuredOnce_;
    configuredOnce_ = true;
    if (size != size_) {
        resizePicture(size);
        if (!notify([&] { events_.resized(size); })) return;
    } else if (first) {
        // Nothing is on screen yet: the whole window is painted.
        damage({0, 0, size_.width, size_.height});
    } else if (!damaged_) {
        // The configure is answered by a commit, even with nothing new.
        wl_surface_commit(surface_);
    }
    setActive(configure.activated);
}

void WaylandWindow::onFrameDone(void* data, wl_callback* callback, std::uint32_t) {
    // The last frame is on screen: the next paint may go.
    auto* self = static_cast<WaylandWindow*>(data);
    if (self->frame_ == callback) self->frame_ = nullptr;
    wl_callback_destroy(callback);
}

void WaylandWindow::onEnterOutput(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    if (std::find(self->entered_.begin(), self->entered_.end(), output) == self->entered_.end())
        self->entered_.push_back(output);
    self->outputsChanged();
}

void WaylandWindow::onLeaveOutput(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->entered_.erase(std::remove(self->entered_.begin(), self->entered_.end(), output), self->entered_.end());
    self->outputsChanged();
}

void WaylandWindow::outputsChanged() {
    const WaylandConnection& connection = registry_.connection();
    int scale = 0;
    for (const wl_output* output : entered_) scale = std::max(scale, connection.scaleOf(output));
    applyScale(scale > 0 ? scale : connection.preferredScale());
}

void WaylandWindow::applyScale(int scale) {
    if (scale == scale_) return;
    const int old = scale_;
    const platform::Size before = size_;
    scale_ = scale;
    // The library lays the window out again for the new resolution and
    // asks for its new size (setClientSize); a window that does not scale
    // keeps its logical size.
    if (!notify([&] { events_.screenDpiChanged(kBaseDpi * scale); })) return;
    if (size_ == before) {
        resizePicture({std::max(1, before.width * scale / old), std::max(1, before.height * scale / old)});
        requested_ = size_;
    }
    if (dialog_) setFixedSize();
    tellRoleTheSize();
    damage({0, 0, size_.width, size_.height});
}

void WaylandWindow::paintIfDue() {
    // Before the first configure nothing may be drawn; while the last
    // frame is not on screen yet, the damage waits for it.
    if (!configuredOnce_ || !role_ || !damaged_ || frame_ != nullptr) return;
    const platform::Rect rect = *std::exchange(damaged_, std::nullopt);
    paint(rect);
}

void WaylandWindow::paint(const platform::Rect& rect) {
    const platform::Rect dirty = rect.intersected({0, 0, size_.width, size_.height});
    if (dirty.empty()) return;
    {
        pixels::PixelCanvas canvas(picture_, dirty, registry_.text());
        if (!notify([&] { events_.paint(canvas, dirty); })) return;
    }
    // A paint may have hidden the window or asked for another size.
    if (!role_ || picture_.width() != size_.width) return;
    if (!commit(dirty)) {
        damage(dirty);
        return;
    }
    if (minimiseWhenMapped_) {
        minimiseWhenMapped_ = false;
        role_->minimise();
    }
    if (registry_.shown) registry_.shown();
    registry_.loop().painted();
}

bool WaylandWindow::commit(const platform::Rect& dirty) {
    const platform::Size buffer = bufferSize();
    Slot* free = nullptr;
    for (Slot& slot : slots_) {
        if (slot.buffer && slot.buffer->busy()) continue;
        if (free == nullptr || (slot.buffer && !free->buffer)) free = &slot;
    }
    if (free == nullptr) return false;  // all three on screen: the next release brings the paint
    platform::Rect copy = dirty;
    if (!free->buffer || free->buffer->width() != buffer.width || free->buffer->height() != buffer.height) {
        free->buffer = ShmBuffer::create(registry_.connection().pool(), buffer.width, buffer.height);
        if (!free->buffer) return false;
        copy = {0, 0, buffer.width, buffer.height};
    } else if (free->stale) {
        copy = copy.united(*free->stale);
    }
    free->stale.reset();
    for (Slot& slot : slots_)
        if (&slot != free && slot.buffer) slot.stale = slot.stale ? slot.stale->united(dirty) : dirty;
    // The picture's pixels; a buffer rounded up to the scale repeats the
    // last column and row in the padding.
    ShmBuffer& target = *free->buffer;
    const int right = std::min(copy.right, buffer.width);
    const int bottom = std::min(copy.bottom, buffer.height);
    for (int y = std::max(copy.top, 0); y < bottom; ++y) {
        const std::uint32_t* source = picture_.row(std::min(y, size_.height - 1));
        std::uint32_t* row = target.row(y);
        const int inside = std::min(right, size_.width);
        if (copy.left < inside)
            std::memcpy(row + copy.left, source + copy.left,
                        static_cast<std::size_t>(inside - copy.left) * sizeof(std::uint32_t));
        for (int x = std::max(copy.left, size_.width); x < right; ++x) row[x] = source[size_.width - 1];
    }
    wl_surface_set_buffer_scale(surface_, scale_);
    wl_surface_attach(surface_, target.buffer(), 0, 0);
    // Damage is what changed against what is on screen: this frame's dirty
    // part. What the buffer caught up on (copy) was on screen already; a
    // buffer of a new size, or the first after mapping, is new everywhere.
    const bool fresh = !shownSize_ || *shownSize_ != buffer;
    const platform::Rect changed = fresh ? platform::Rect{0, 0, buffer.width, buffer.height} : dirty;
    shownSize_ = buffer;
    wl_surface_damage_buffer(surface_, changed.left, changed.top, changed.width(), changed.height());
    frame_ = wl_surface_frame(surface_);
    static const wl_callback_listener frameListener{&WaylandWindow::onFrameDone};
    wl_callback_add_listener(frame_, &frameListener, this);
    wl_surface_commit(surface_);
    target.attached();
    return true;
}

void WaylandWindow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) endPress();
    if (*alive_) notify([&] { events_.activeChanged(active); });
}

void WaylandWindow::endPress() {
    if (!pressed_) return;
    pressed_ = false;
    notify([&] { events_.captureLost(); });
}

platform::Point WaylandWindow::devicePoint(double x, double y) const {
    // Logical to the picture's pixels: the pixel under the pointer.
    return {static_cast<int>(x * scale_ >= 0 ? x * scale_ : x * scale_ - 1),
            static_cast<int>(y * scale_ >= 0 ? y * scale_ : y * scale_ - 1)};
}

void WaylandWindow::pointerMoved(double x, double y) {
    pointer_ = devicePoint(x, y);
    const platform::Point where = pointer_;
    notify([&] { events_.mouseMove(where); });
}

void WaylandWindow::pointerButton(platform::MouseButton button, bool pressed) {
    const platform::Point where = pointer_;
    if (pressed) {
        pressed_ = true;
        notify([&] { events_.mouseDown(where, button); });
    } else if (pressed_) {
        pressed_ = false;
        notify([&] { events_.mouseUp(where, button); });
    }
}

void WaylandWindow::pointerLeft() {
    // While a button is held the compositor keeps the pointer on the window
    // that had the press; it leaves then only for a grab of someone else's
    // (a move of the window, a menu), and the press ends without a release.
    endPress();
}

void WaylandWindow::keyboardLeft() {
    // Keys held now are released elsewhere: their releases are not ours.
    pressedKeys_.clear();
    endPress();
}

bool WaylandWindow::takenByAssistiveTechnology(const KeyInput& input) {
    linuxdesktop::DesktopLoop& loop = registry_.loop();
    if (!loop.offerKey) return false;
    linuxdesktop::RawKey key;
    key.press = input.press;
    key.keysym = input.typed;
    key.keycode = input.keycode;
    key.state = input.state;
    key.time = input.time;
    key.text = input.text;
    key.length = input.length;
    // The screen reader may act on the window while it decides (press a
    // button, close the form), so the offer counts as a call into the
    // library.
    bool consumed = false;
    if (!notify([&] { consumed = loop.offerKey(key); })) return true;
    return consumed;
}

void WaylandWindow::key(const KeyInput& input) {
    if (takenByAssistiveTechnology(input)) return;
    const platform::KeyEvent mapped = linuxdesktop::mapKeysym(input.unshifted, input.typed, input.modifiers);
    if (input.press) {
        pressedKeys_.pressed(input.keycode);
        notify([&] { events_.keyDown(mapped); });
        return;
    }
    if (!pressedKeys_.released(input.keycode)) return;
    notify([&] { events_.keyUp(mapped); });
}

}  // namespace classlib::wayland
