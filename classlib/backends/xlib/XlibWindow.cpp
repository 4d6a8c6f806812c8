#include "classlib/backends/xlib/XlibWindow.h"

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "classlib/backends/linux/Keysyms.h"
#include "classlib/backends/pixels/PixelCanvas.h"

namespace classlib::xlib {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            ExposureMask | StructureNotifyMask;

platform::Modifiers modifiersOf(unsigned state) {
    platform::Modifiers modifiers;
    modifiers.shift = (state & ShiftMask) != 0;
    modifiers.control = (state & ControlMask) != 0;
    modifiers.alt = (state & Mod1Mask) != 0;
    return modifiers;
}

bool mouseButton(unsigned xButton, platform::MouseButton& button) {
    switch (xButton) {
        case Button1: button = platform::MouseButton::Left; return true;
        case Button2: button = platform::MouseButton::Middle; return true;
        case Button3: button = platform::MouseButton::Right; return true;
        default: return false;  // the wheel (4 to 7) and extra buttons
    }
}

void setUtf8(Display* display, Window window, Atom property, Atom utf8, std::string_view text) {
    XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

void WindowRegistry::remove(const XlibWindow& window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
}

XlibWindow* WindowRegistry::find(Window id) const {
    for (XlibWindow* window : windows_)
        if (window->id() == id) return window;
    return nullptr;
}

bool WindowRegistry::anyShown() const {
    return std::any_of(windows_.begin(), windows_.end(), [](const XlibWindow* w) { return w->shown(); });
}

XlibWindow::XlibWindow(WindowRegistry& registry, platform::WindowEvents& events, std::string_view className)
    : registry_(registry), events_(events), display_(registry.connection().display()) {
    const XConnection& connection = registry.connection();
    XSetWindowAttributes attributes{};
    // No background: the server leaves exposed parts alone until we put
    // the picture there, so nothing flickers in a colour of its own.
    attributes.background_pixmap = None;
    attributes.border_pixel = BlackPixel(display_, connection.screen());
    attributes.colormap = connection.colormap();
    attributes.event_mask = kEventMask;
    attributes.bit_gravity = NorthWestGravity;
    window_ = XCreateWindow(display_, connection.root(), 0, 0, 1, 1, 0, connection.depth(), InputOutput,
                            connection.visual(), CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity,
                            &attributes);
    const Atoms& atoms = connection.atoms();
    // The class groups the program's windows for the desktop: res_name as
    // given, res_class capitalised, as toolkits write it.
    std::string name(className.substr(0, 255));
    std::string classPart = name;
    if (!classPart.empty() && classPart[0] >= 'a' && classPart[0] <= 'z') classPart[0] = static_cast<char>(classPart[0] - 'a' + 'A');
    XClassHint classHint{name.data(), classPart.data()};
    XSetClassHint(display_, window_, &classHint);
    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display_, window_, protocols, 1);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display_, window_, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (connection.hostName()[0] != '\0') {
        XTextProperty machine{};
        char* host = const_cast<char*>(connection.hostName());
        if (XStringListToTextProperty(&host, 1, &machine) != 0) {
            XSetWMClientMachine(display_, window_, &machine);
            XFree(machine.value);
        }
    }
    presenter_ = std::make_unique<Presenter>(connection, window_);
    picture_ = pixels::PixelBuffer(*presenter_);
    picture_.resize(size_.width, size_.height);
    registry_.add(*this);
}

XlibWindow::~XlibWindow() {
    *alive_ = false;
    registry_.remove(*this);
    picture_ = pixels::PixelBuffer();  // it may live in the presenter's segment
    presenter_.reset();
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

template <typename Call>
bool XlibWindow::notify(Call&& call) {
    // The library may destroy this window from inside the call (closing a
    // form); the token tells whether we are still there afterwards.
    const std::shared_ptr<bool> alive = alive_;
    registry_.loop().guarded(std::forward<Call>(call));
    return *alive;
}

void XlibWindow::setCaption(std::string_view utf8) {
    const Atoms& atoms = registry_.connection().atoms();
    // _NET_WM_NAME in UTF-8 for today's window managers; WM_NAME as a
    // compound text for those that read only it.
    setUtf8(display_, window_, atoms.netWmName, atoms.utf8String, utf8);
    setUtf8(display_, window_, atoms.netWmIconName, atoms.utf8String, utf8);
    std::string text(utf8);
    char* list[] = {text.data()};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(display_, list, 1, XStdICCTextStyle, &property) >= 0) {
        XSetWMName(display_, window_, &property);
        XSetWMIconName(display_, window_, &property);
        XFree(property.value);
    }
}

void XlibWindow::setClientSize(platform::Size size) {
    const platform::Size wanted{std::max(size.width, 1), std::max(size.height, 1)};
    // The size changes when the server says so (ConfigureNotify); a window
    // not yet mapped takes it at once, as nothing else will tell it.
    XResizeWindow(display_, window_, static_cast<unsigned>(wanted.width), static_cast<unsigned>(wanted.height));
    if (!mapped_ && wanted != size_) {
        size_ = wanted;
        picture_.resize(size_.width, size_.height);
        painted_ = false;
        damage({0, 0, size_.width, size_.height});
    }
}

void XlibWindow::setIcon(const platform::Image& icon) {
    const std::size_t pixels = static_cast<std::size_t>(std::max(icon.width, 0)) *
                               static_cast<std::size_t>(std::max(icon.height, 0));
    if (pixels == 0 || icon.argb.size() < pixels) return;
    // _NET_WM_ICON: width, height, then ARGB pixels, each in a long.
    std::vector<long> data;
    data.reserve(pixels + 2);
    data.push_back(icon.width);
    data.push_back(icon.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = icon.argb[i];
        // As everywhere in the library: alpha 0 is a hole, any other alpha
        // is opaque.
        const std::uint32_t alpha = (p >> 24) == 0 ? 0u : 0xff000000u;
        data.push_back(static_cast<long>(alpha | (p & 0xffffffu)));
    }
    XChangeProperty(display_, window_, registry_.connection().atoms().netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void XlibWindow::makeModalOver(platform::NativeWindow* owner) {
    // A dialog to the window manager: kept above its owner (and given back
    // the activation when it goes), framed as a dialog, marked modal, of
    // the fixed size its hints say at show().
    dialog_ = true;
    const Atoms& atoms = registry_.connection().atoms();
    const Atom type = atoms.netWmWindowTypeDialog;
    XChangeProperty(display_, window_, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    setNetWmState(false);
    // Every window the library hands us is one of ours.
    if (const auto* over = dynamic_cast<const XlibWindow*>(owner)) XSetTransientForHint(display_, window_, over->window_);
}

void XlibWindow::setNetWmState(bool maximised) {
    const Atoms& atoms = registry_.connection().atoms();
    if (!mapped_) {
        // Before mapping, the window says what it wants in its property.
        std::vector<Atom> states;
        if (maximised) states = {atoms.netWmStateMaximizedVert, atoms.netWmStateMaximizedHorz};
        if (dialog_) states.push_back(atoms.netWmStateModal);
        XChangeProperty(display_, window_, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
        return;
    }
    // A mapped window asks the window manager (EWMH _NET_WM_STATE, action
    // 1 = add, both directions; source 1 = a normal application).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = atoms.netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = maximised ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(atoms.netWmStateMaximizedVert);
    event.xclient.data.l[2] = static_cast<long>(atoms.netWmStateMaximizedHorz);
    event.xclient.data.l[3] = 1;
    XSendEvent(display_, registry_.connection().root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

void XlibWindow::show(platform::ShowState state) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSizeHints sizeHints{};
    sizeHints.flags = PMinSize;
    sizeHints.min_width = 1;
    sizeHints.min_height = 1;
    if (dialog_) {
        sizeHints.flags |= PMaxSize;
        sizeHints.min_width = sizeHints.max_width = size_.width;
        sizeHints.min_height = sizeHints.max_height = size_.height;
    }
    switch (state) {
        case platform::ShowState::Normal: break;
        case platform::ShowState::Maximized: setNetWmState(true); break;
        case platform::ShowState::MinimizedNoActivate:
            if (mapped_) {
                XIconifyWindow(display_, window_, registry_.connection().screen());
                return;
            }
            // Mapped as an icon: the window manager keeps it so and gives
            // it no focus until the user restores it.
            hints.initial_state = IconicState;
            break;
    }
    XSetWMHints(display_, window_, &hints);
    XSetWMNormalHints(display_, window_, &sizeHints);
    XMapRaised(display_, window_);
    XFlush(display_);
    shown_ = true;
}

void XlibWindow::hide() {
    XWithdrawWindow(display_, window_, registry_.connection().screen());
    XFlush(display_);
    shown_ = false;
    mapped_ = false;
    setActive(false);
}

void XlibWindow::invalidate(const platform::Rect& rect) {
    const platform::Rect r = rect.intersected({0, 0, size_.width, size_.height});
    if (r.empty()) return;
    const backends::PaintPacer::Decision decision = pacer_.changed(r, Clock::now());
    if (decision.markNow) damage(r);
    if (decision.startTimer) frameEnds_ = Clock::now() + *decision.startTimer;
}

void XlibWindow::damage(const platform::Rect& rect) { damaged_ = damaged_ ? damaged_->united(rect) : rect; }

int XlibWindow::paintIfDue(Clock::time_point now) {
    if (frameEnds_) {
        if (now < *frameEnds_)
            return static_cast<int>(std::max<long long>(
                1, std::chrono::ceil<std::chrono::milliseconds>(*frameEnds_ - now).count()));
        frameEnds_.reset();
        for (const platform::Rect& held : pacer_.release()) damage(held);
    }
    // Nothing reaches an unmapped window; its damage waits for the map.
    if (!damaged_ || !mapped_) return -1;
    const platform::Rect rect = *std::exchange(damaged_, std::nullopt);
    pacer_.painted(now);
    paint(rect);
    return -1;
}

void XlibWindow::paint(const platform::Rect& rect) {
    const platform::Rect dirty = rect.intersected({0, 0, size_.width, size_.height});
    if (dirty.empty()) return;
    const std::shared_ptr<bool> alive = alive_;
    presenter_->awaitServer();
    {
        pixels::PixelCanvas canvas(picture_, dirty, registry_.text());
        if (!notify([&] { events_.paint(canvas, dirty); })) return;
    }
    painted_ = true;
    presenter_->present(picture_.pixels().data(), picture_.width(), picture_.height(), dirty);
    registry_.loop().painted();
}

void XlibWindow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    notify([&] { events_.activeChanged(active); });
}

void XlibWindow::endPress() {
    if (!pressed_) return;
    pressed_ = false;
    notify([&] { events_.captureLost(); });
}

bool XlibWindow::takenByAssistiveTechnology(const XKeyEvent& event, KeySym typed, const char* text, int length) {
    linuxdesktop::DesktopLoop& loop = registry_.loop();
    if (!loop.offerKey) return false;
    linuxdesktop::RawKey key;
    key.press = event.type == KeyPress;
    key.keysym = typed;
    key.keycode = event.keycode;
    key.state = event.state;
    key.time = event.time;
    key.length = std::max(length, 0);
    const auto first = static_cast<unsigned char>(text[0]);
    if (length == 1 && first > 0x20 && first < 0x7f) {
        key.text.assign(1, text[0]);
    } else if (const char* name = XKeysymToString(typed)) {
        key.text = name;
    }
    // The screen reader may act on the window while it decides (press a
    // button, close the form), so the offer counts as a call into the
    // library.
    bool consumed = false;
    if (!notify([&] { consumed = loop.offerKey(key); })) return true;
    return consumed;
}

void XlibWindow::key(const XKeyEvent& event) {
    XKeyEvent copy = event;
    char typedText[32] = {};
    KeySym typed = NoSymbol;
    const int length = XLookupString(&copy, typedText, sizeof typedText - 1, &typed, nullptr);
    if (takenByAssistiveTechnology(event, typed, typedText, length)) return;
    // The first level's keysym, whatever Shift and Caps Lock say: a letter
    // is its small letter.
    const KeySym unshifted = XLookupKeysym(&copy, 0);
    const platform::KeyEvent mapped = linuxdesktop::mapKeysym(static_cast<std::uint32_t>(unshifted),
                                                              static_cast<std::uint32_t>(typed), modifiersOf(event.state));
    if (event.type == KeyPress) {
        pressedKeys_.pressed(event.keycode);
        notify([&] { events_.keyDown(mapped); });
        return;
    }
    if (!pressedKeys_.released(event.keycode)) return;
    notify([&] { events_.keyUp(mapped); });
}

void XlibWindow::handle(const XEvent& event) {
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            key(event.xkey);
            return;
        case ButtonPress:
        case ButtonRelease: {
            platform::MouseButton button{};
            if (!mouseButton(event.xbutton.button, button)) return;
            const platform::Point where{event.xbutton.x, event.xbutton.y};
            if (event.type == ButtonPress) {
                pressed_ = true;
                notify([&] { events_.mouseDown(where, button); });
            } else if (pressed_) {
                pressed_ = false;
                notify([&] { events_.mouseUp(where, button); });
            }
            return;
        }
        case MotionNotify: {
            const platform::Point where{event.xmotion.x, event.xmotion.y};
            notify([&] { events_.mouseMove(where); });
            return;
        }
        case LeaveNotify:
            // Another client took the pointer (a grab) in the middle of a
            // press: the press ends without a release.
            if (event.xcrossing.mode == NotifyGrab) endPress();
            return;
        case FocusIn:
            if (event.xfocus.detail == NotifyPointer || event.xfocus.mode == NotifyGrab ||
                event.xfocus.mode == NotifyUngrab)
                return;
            setActive(true);
            return;
        case FocusOut:
            if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior ||
                event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
                return;
            endPress();
            if (*alive_) setActive(false);
            return;
        case Expose: {
            const platform::Rect exposed{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                                         event.xexpose.y + event.xexpose.height};
            // What the picture holds goes back on the window without a
            // paint; a picture not painted whole yet is painted first.
            if (!painted_)
                damage({0, 0, size_.width, size_.height});
            else
                presenter_->present(picture_.pixels().data(), picture_.width(), picture_.height(), exposed);
            return;
        }
        case MapNotify: mapped_ = true; return;
        case UnmapNotify:
            mapped_ = false;
            return;
        case ConfigureNotify: {
            const platform::Size size{event.xconfigure.width, event.xconfigure.height};
            if (size == size_) return;
            size_ = size;
            picture_.resize(size.width, size.height);
            painted_ = false;
            damaged_.reset();
            damage({0, 0, size.width, size.height});
            notify([&] { events_.resized(size); });
            return;
        }
        case ClientMessage: {
            const Atoms& atoms = registry_.connection().atoms();
            if (event.xclient.message_type == atoms.wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
                notify([&] { events_.closeRequested(); });
            return;
        }
        default:
            if (event.type == presenter_->completionEvent()) presenter_->completed();
            return;
    }
}

platform::Point XlibWindow::screenOrigin() const {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, registry_.connection().root(), 0, 0, &x, &y, &child);
    return {x, y};
}

}  // namespace classlib::xlib
