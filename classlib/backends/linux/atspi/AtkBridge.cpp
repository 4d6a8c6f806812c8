#include "classlib/backends/linux/atspi/AtkBridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <utility>

#include "classlib/platform/Backend.h"
#include "classlib/backends/linux/atspi/AtkNodeObject.h"
#include "classlib/backends/linux/atspi/AtkToolkit.h"
#include "classlib/backends/linux/atspi/GlibLoop.h"

namespace classlib::atspi {
namespace {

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
        case platform::AccessibleState::Pressed: return ATK_STATE_ARMED;  // as GTK (AtkNodeObject.cpp)
    }
    return ATK_STATE_INVALID;
}

gint Characters(const std::string& text) { return static_cast<gint>(g_utf8_strlen(text.c_str(), -1)); }

}  // namespace

AtkBridge::AtkBridge(std::string programName, linuxdesktop::BridgeLoop& loop)
    : programName_(std::move(programName)), loop_(loop) {}

AtkBridge::~AtkBridge() {
    announcing_.reset();
    Stop();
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
    // From now on a screen reader sees every key first.
    loop_.setKeyListener([this](const linuxdesktop::RawKey& key) { return OfferKeyToListeners(key); });
    // atk-bridge registers the application from GLib's loop, due at once.
    // Started from a callback of the loop, after this turn's hooks, that
    // would wait for the next event; a pass now hands the loop its deadline.
    glib_->pass();
    AnnounceWhenRegistered();
    return true;
}

// The window that is already active is announced as a toolkit's window is
// when it is shown, but only once atk-bridge is ready to pass the events
// on: after the registry has taken the application in (its answer to
// "Embed") and told it which events readers listen to (its answer to
// "GetRegisteredEvents", which atk-bridge asks on the first answer); until
// then atk-bridge drops them. The registry answers each caller in turn, so
// a ping sent after the first request is answered after it, and a second
// ping sent then is answered after the second.
void AtkBridge::AnnounceWhenRegistered() {
    pingsLeft_ = 2;
    PingRegistry();
}

void AtkBridge::PingRegistry() {
    DBusConnection* bus = atspi_get_a11y_bus();
    DBusMessage* ping = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.freedesktop.DBus.Peer", "Ping");
    if (bus == nullptr || ping == nullptr || !dbus_connection_send_with_reply(bus, ping, &registered_, -1) ||
        registered_ == nullptr) {
        if (ping != nullptr) dbus_message_unref(ping);
        announcing_ = loop_.after(0, [this] { AnnounceOpening(); });
        return;
    }
    dbus_message_unref(ping);
    dbus_pending_call_set_notify(registered_, &AtkBridge::OnPingAnswered, this, nullptr);
}

void AtkBridge::OnPingAnswered(DBusPendingCall* pending, void* self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    dbus_pending_call_unref(pending);
    bridge->registered_ = nullptr;
    if (--bridge->pingsLeft_ > 0)
        bridge->PingRegistry();
    else
        bridge->announcing_ = bridge->loop_.after(0, [bridge] { bridge->AnnounceOpening(); });
}

void AtkBridge::AnnounceOpening() {
    loop_.guarded([this] {
        for (platform::AccessibleNode* window : windows_) AnnounceIfActive(*window);
    });
}

void AtkBridge::AnnounceIfActive(platform::AccessibleNode& window) {
    if (phase_ != Phase::Running || !window.states().active) return;
    AtkObject* frame = ObjectFor(&window);
    atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, TRUE);
    g_signal_emit_by_name(frame, "activate");
    for (platform::AccessibleNode* control : window.children()) {
        if (!control->states().focused) continue;
        AtkObject* focused = ObjectFor(control);
        atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(focused);  // the "focus:" event GTK still sends
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

void AtkBridge::Stop() {
    loop_.setKeyListener(nullptr);
    if (registered_ != nullptr) {
        dbus_pending_call_cancel(registered_);
        dbus_pending_call_unref(registered_);
        registered_ = nullptr;
    }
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
    // Before the start, atk-bridge registers the application with what the
    // root holds then.
    if (phase_ != Phase::Running) return;
    AtkObject* frame = ObjectFor(&window);
    g_signal_emit_by_name(root_, "children-changed::add", static_cast<guint>(windows_.size() - 1), frame);
    g_signal_emit_by_name(frame, "create");
    AnnounceIfActive(window);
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
        case Kind::Announcement:
            // The status line's new name first (readers keep names they
            // have read), then it is shown anew, as a desktop notification
            // is: Orca speaks a notification that becomes showing, once,
            // wherever the focus is, and leaves the focus alone.
            g_object_notify(G_OBJECT(object), "accessible-name");
            atk_object_notify_state_change(object, ATK_STATE_SHOWING, FALSE);
            atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
            break;
    }
}

void AtkBridge::Guarded(const std::function<void()>& request) { loop_.guarded(request); }

platform::AccessibleNode* AtkBridge::WindowOf(const platform::AccessibleNode& node) const {
    const platform::AccessibleNode* top = &node;
    while (top->parent() != nullptr) top = top->parent();
    return const_cast<platform::AccessibleNode*>(top);
}

platform::Point AtkBridge::ScreenOrigin(const platform::AccessibleNode& node) const {
    const auto it = natives_.find(WindowOf(node));
    return it == natives_.end() ? platform::Point{} : it->second->screenOrigin();
}

int AtkBridge::PixelsPerDesktopUnit(const platform::AccessibleNode& node) const {
    const auto it = natives_.find(WindowOf(node));
    return it == natives_.end() ? 1 : std::max(1, it->second->pixelsPerDesktopUnit());
}

}  // namespace classlib::atspi
