#include "classlib/backends/x11/atk/AtkBridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <FL/Fl.H>
#include <FL/x.H>

#include "classlib/platform/Backend.h"
#include "classlib/backends/x11/atk/AtkNodeObject.h"
#include "classlib/backends/x11/atk/AtkToolkit.h"
#include "classlib/backends/x11/atk/GlibLoop.h"

namespace classlib::x11 {
namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool RootHasProperty(const char* name) {
    if (fl_display == nullptr) return false;
    // Only an atom that exists can name a property that exists.
    const Atom atom = XInternAtom(fl_display, name, True);
    if (atom == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), atom, 0, 0, False,
                                          AnyPropertyType, &type, &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != None;
}

// While atk-bridge starts, GLib's messages go nowhere: a desktop without the
// accessibility services (a session bus but no AT-SPI) is normal, and the
// program has nothing to say about it.
class QuietGlib {
public:
    QuietGlib() : previous_(g_log_set_default_handler(&QuietGlib::Drop, nullptr)) {}
    ~QuietGlib() { g_log_set_default_handler(previous_, nullptr); }
    QuietGlib(const QuietGlib&) = delete;
    QuietGlib& operator=(const QuietGlib&) = delete;

private:
    static void Drop(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
    GLogFunc previous_;
};

AtkStateType AtkState(platform::AccessibleState state) {
    switch (state) {
        case platform::AccessibleState::Focusable: return ATK_STATE_FOCUSABLE;
        case platform::AccessibleState::Focused: return ATK_STATE_FOCUSED;
        case platform::AccessibleState::Enabled: return ATK_STATE_ENABLED;
        case platform::AccessibleState::Visible: return ATK_STATE_VISIBLE;
        case platform::AccessibleState::Showing: return ATK_STATE_SHOWING;
        case platform::AccessibleState::Active: return ATK_STATE_ACTIVE;
    }
    return ATK_STATE_INVALID;
}

gint Characters(const std::string& text) { return static_cast<gint>(g_utf8_strlen(text.c_str(), -1)); }

}  // namespace

bool AccessibilityBusReachable() {
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off != nullptr && std::atoi(off) == 1) return false;
    // The accessibility bus itself, named by the environment or by the
    // launcher that a desktop session starts; else a session bus, through
    // which the launcher can be started.
    return Set("AT_SPI_BUS_ADDRESS") || RootHasProperty("AT_SPI_BUS") || Set("DBUS_SESSION_BUS_ADDRESS");
}

AtkBridge::AtkBridge(std::string programName, std::shared_ptr<LoopState> loop)
    : programName_(std::move(programName)), loop_(std::move(loop)) {}

// A window that is never painted (started minimised) must not keep the
// bridge from starting for ever.
constexpr double kStartAtTheLatestSeconds = 1.0;

AtkBridge::~AtkBridge() {
    Fl::remove_timeout(&AtkBridge::RunPosted, this);
    Fl::remove_timeout(&AtkBridge::StartNow, this);
    Fl::remove_idle(&AtkBridge::StartNow, this);
    loop_->afterFirstPaint = nullptr;
    Stop();
}

void AtkBridge::StartNow(void* self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    Fl::remove_timeout(&AtkBridge::StartNow, self);
    Fl::remove_idle(&AtkBridge::StartNow, self);
    bridge->loop_->afterFirstPaint = nullptr;
    if (bridge->phase_ == Phase::Waiting) bridge->loop_->guarded([bridge] { bridge->Start(); });
}

bool AtkBridge::Start() {
    glib_ = std::make_unique<GlibLoop>(loop_);
    InstallToolkitHooks(*this);
    root_ = NewApplicationObject(*this);
    bool started = false;
    {
        QuietGlib quiet;
        started = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    }
    phase_ = started ? Phase::Running : Phase::Failed;
    if (!started) {
        Stop();
        return false;
    }
    // atk-bridge registers the application from GLib's loop, due at once.
    // Started from FLTK's idle callback, after this round's checks, that
    // would wait for the next event; a pass now hands FLTK its deadline.
    glib_->pass();
    return true;
}

void AtkBridge::Stop() {
    if (phase_ == Phase::Running) {
        // Answers already given (the close button's "click", say) leave
        // before the connection closes.
        if (DBusConnection* bus = atspi_get_a11y_bus()) dbus_connection_flush(bus);
        QuietGlib quiet;
        atk_bridge_adaptor_cleanup();
        phase_ = Phase::Failed;
    }
    for (auto& [node, object] : objects_) {
        DetachNodeObject(object);
        g_object_unref(object);
    }
    objects_.clear();
    if (root_ != nullptr) {
        DetachApplicationObject(root_);
        g_object_unref(root_);
        root_ = nullptr;
    }
    RemoveToolkitHooks();
    glib_.reset();
}

void AtkBridge::windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) {
    natives_[&window] = &native;
    windows_.push_back(&window);
    if (phase_ == Phase::Idle) {
        // atk-bridge registers the application when it starts, with what
        // the root holds then. It starts from FLTK's idle callback, which
        // also keeps the wait after that first paint from sleeping.
        phase_ = Phase::Waiting;
        loop_->afterFirstPaint = [this] { Fl::add_idle(&AtkBridge::StartNow, this); };
        Fl::add_timeout(kStartAtTheLatestSeconds, &AtkBridge::StartNow, this);
        return;
    }
    if (phase_ != Phase::Running) return;
    AtkObject* frame = ObjectFor(&window);
    g_signal_emit_by_name(root_, "children-changed::add", static_cast<guint>(windows_.size() - 1), frame);
    g_signal_emit_by_name(frame, "create");
}

void AtkBridge::windowRemoved(platform::AccessibleNode& window) {
    const auto it = std::find(windows_.begin(), windows_.end(), &window);
    if (phase_ == Phase::Running && it != windows_.end()) {
        AtkObject* frame = ObjectFor(&window);
        g_signal_emit_by_name(frame, "destroy");
        g_signal_emit_by_name(root_, "children-changed::remove", static_cast<guint>(it - windows_.begin()), frame);
    }
    for (platform::AccessibleNode* child : window.children()) Forget(*child);
    Forget(window);
    if (it != windows_.end()) windows_.erase(it);
    natives_.erase(&window);
}

void AtkBridge::nodeRemoved(platform::AccessibleNode& node) { Forget(node); }

void AtkBridge::Forget(platform::AccessibleNode& node) {
    const auto it = objects_.find(&node);
    if (it == objects_.end()) return;
    DetachNodeObject(it->second);
    g_object_unref(it->second);
    objects_.erase(it);
}

AtkObject* AtkBridge::ObjectFor(platform::AccessibleNode* node) {
    if (node == nullptr) return nullptr;
    auto& slot = objects_[node];
    if (slot == nullptr) slot = NewNodeObject(*this, *node);
    return slot;
}

void AtkBridge::notify(const platform::AccessibleEvent& event) {
    if (phase_ != Phase::Running || event.node == nullptr) return;
    AtkObject* object = ObjectFor(event.node);
    using Kind = platform::AccessibleEvent::Kind;
    switch (event.kind) {
        case Kind::NameChanged: g_object_notify(G_OBJECT(object), "accessible-name"); break;
        case Kind::DescriptionChanged: g_object_notify(G_OBJECT(object), "accessible-description"); break;
        case Kind::TextChanged:
            // The whole line is replaced: readers hear the old text go and
            // the new one come.
            if (!event.oldText.empty())
                g_signal_emit_by_name(object, "text-remove", 0, Characters(event.oldText), event.oldText.c_str());
            if (!event.newText.empty())
                g_signal_emit_by_name(object, "text-insert", 0, Characters(event.newText), event.newText.c_str());
            break;
        case Kind::ValueChanged: g_object_notify(G_OBJECT(object), "accessible-value"); break;
        case Kind::BoundsChanged: {
            const platform::Rect r = event.node->bounds();
            const platform::Point origin = ScreenOrigin(*event.node);
            AtkRectangle rect{r.left + origin.x, r.top + origin.y, r.width(), r.height()};
            g_signal_emit_by_name(object, "bounds-changed", &rect);
            break;
        }
        case Kind::StateChanged:
            atk_object_notify_state_change(object, AtkState(event.state), event.on ? TRUE : FALSE);
            if (event.state == platform::AccessibleState::Active && event.node->parent() == nullptr)
                g_signal_emit_by_name(object, event.on ? "activate" : "deactivate");
            break;
    }
}

void AtkBridge::post(std::function<void()> task) {
    if (posted_.empty()) Fl::add_timeout(0.0, &AtkBridge::RunPosted, this);
    posted_.push_back(std::move(task));
}

void AtkBridge::RunPosted(void* self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    std::deque<std::function<void()>> tasks;
    tasks.swap(bridge->posted_);
    // A task may destroy the bridge's windows, never the bridge itself:
    // the backend outlives the application.
    for (auto& task : tasks) bridge->loop_->guarded(task);
}

void AtkBridge::Guarded(const std::function<void()>& request) { loop_->guarded(request); }

platform::AccessibleNode* AtkBridge::WindowOf(const platform::AccessibleNode& node) const {
    const platform::AccessibleNode* top = &node;
    while (top->parent() != nullptr) top = top->parent();
    return const_cast<platform::AccessibleNode*>(top);
}

platform::Point AtkBridge::ScreenOrigin(const platform::AccessibleNode& node) const {
    const auto it = natives_.find(WindowOf(node));
    return it == natives_.end() ? platform::Point{} : it->second->screenOrigin();
}

}  // namespace classlib::x11
