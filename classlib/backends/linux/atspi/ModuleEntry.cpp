// The accessibility module's entry (BridgeModule.h): the one symbol the
// program looks up after loading libshingo-atspi.so.

#include <memory>

#include "classlib/backends/linux/BridgeModule.h"
#include "classlib/backends/linux/atspi/AtkBridge.h"

extern "C" __attribute__((visibility("default"))) classlib::platform::AccessibilityPublisher* shingo_atspi_open(
    const classlib::linuxdesktop::BridgeModuleStart& start) {
    using classlib::atspi::AtkBridge;
    if (start.interfaceVersion != classlib::linuxdesktop::kBridgeInterfaceVersion || start.loop == nullptr) return nullptr;
    auto bridge = std::make_unique<AtkBridge>(start.programName, *start.loop);
    for (const auto& [window, native] : start.windows) bridge->windowAdded(*window, *native);
    if (!bridge->Start()) return nullptr;
    return bridge.release();
}

// The program finds the entry by name; this keeps its type in step with
// what the program calls.
static_assert(std::is_same_v<decltype(&shingo_atspi_open), classlib::linuxdesktop::OpenBridgeFunction>);
