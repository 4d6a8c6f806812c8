#include "classlib/backends/linux/atspi/AtkToolkit.h"

#include <atk/atk.h>

#include <map>
#include <string>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/backends/linux/atspi/AtkBridge.h"

namespace classlib::atspi {
namespace {

// ATK calls its hooks without any user data, so the bridge they serve has to
// be found here; there is one backend, and so one bridge, per process.
AtkBridge* current = nullptr;

struct Listener {
    guint signal;
    gulong hook;
};
std::map<guint, Listener> listeners;
guint nextListener = 1;

struct KeyListener {
    AtkKeySnoopFunc function;
    gpointer data;
};
std::map<guint, KeyListener> keyListeners;
guint nextKeyListener = 1;

AtkObject* GetRoot() { return current == nullptr ? nullptr : current->Root(); }
const gchar* GetToolkitName() { return "classlib"; }
const gchar* GetToolkitVersion() { return "1"; }

// atk-bridge asks for events as "toolkit:Type:signal" ("Gtk:AtkObject:
// property-change", "Atk:AtkWindow:activate"); every ATK object's emission
// of that signal then reaches it through an emission hook. Names in any
// other form are refused quietly with 0, which is how atk-bridge learns to
// try the next form.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
    if (listener == nullptr || eventType == nullptr) return 0;
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        const GType type = g_type_from_name(parts[1]);
        if (type != 0 && (G_TYPE_IS_INSTANTIATABLE(type) || G_TYPE_IS_INTERFACE(type))) {
            // Signals exist once their type has been set up; an interface's
            // are made when its default vtable is first taken. Both stay
            // referenced for the life of the process, as the hooks do.
            if (G_TYPE_IS_INTERFACE(type)) {
                (void)g_type_default_interface_ref(type);
            } else {
                (void)g_type_class_ref(type);
            }
            const guint signal = g_signal_lookup(parts[2], type);
            if (signal != 0) {
                const gulong hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
                id = nextListener++;
                listeners[id] = {signal, hook};
            }
        }
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalEventListener(guint id) {
    auto it = listeners.find(id);
    if (it == listeners.end()) return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    listeners.erase(it);
}

guint AddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
    if (listener == nullptr) return 0;
    const guint id = nextKeyListener++;
    keyListeners[id] = {listener, data};
    return id;
}

void RemoveKeyEventListener(guint id) { keyListeners.erase(id); }

}  // namespace

bool OfferKeyToListeners(const linuxdesktop::RawKey& key) {
    AtkKeyEventStruct event{};
    event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.state;
    event.keyval = static_cast<guint>(key.keysym);
    event.length = key.length;
    std::string text = key.text;
    event.string = text.data();
    event.keycode = static_cast<guint16>(key.keycode);
    event.timestamp = static_cast<guint32>(key.time);
    // A listener may remove itself (or another) while it runs.
    const std::map<guint, KeyListener> listeners = keyListeners;
    bool consumed = false;
    for (const auto& [id, listener] : listeners) {
        if (keyListeners.contains(id) && listener.function(&event, listener.data) != 0) consumed = true;
    }
    return consumed;
}

void InstallToolkitHooks(AtkBridge& bridge) {
    current = &bridge;
    // Kept referenced: ATK reads the class on every call.
    auto* klass = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    klass->get_root = GetRoot;
    klass->get_toolkit_name = GetToolkitName;
    klass->get_toolkit_version = GetToolkitVersion;
    klass->add_global_event_listener = AddGlobalEventListener;
    klass->remove_global_event_listener = RemoveGlobalEventListener;
    klass->add_key_event_listener = AddKeyEventListener;
    klass->remove_key_event_listener = RemoveKeyEventListener;
}

void RemoveToolkitHooks() {
    for (const auto& [id, listener] : listeners) g_signal_remove_emission_hook(listener.signal, listener.hook);
    listeners.clear();
    keyListeners.clear();
    current = nullptr;
}

}  // namespace classlib::atspi
