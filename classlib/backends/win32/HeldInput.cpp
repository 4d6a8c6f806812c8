/*
 * Keeps the pressed mouse buttons as a bit set and the pressed keys as a list, and answers from
 * them what the caller should do.
 */
#include "classlib/backends/win32/HeldInput.h"

#include <algorithm>

namespace classlib::win32 {
namespace {

unsigned bit(platform::MouseButton button) { return 1u << static_cast<unsigned>(button); }

}  // namespace

bool HeldButtons::press(platform::MouseButton button) {
    const bool first = held_ == 0;
    held_ |= bit(button);
    return first;
}

HeldButtons::Release HeldButtons::release(platform::MouseButton button) {
    if ((held_ & bit(button)) == 0) return Release::Ignore;
    // Cleared before the caller lets go, because ReleaseCapture sends WM_CAPTURECHANGED at once
    // and captureChanged() must then find nothing held.
    held_ &= ~bit(button);
    return held_ == 0 ? Release::DeliverAndLetGo : Release::Deliver;
}

bool HeldButtons::deactivated() {
    const bool pressing = held_ != 0;
    held_ = 0;
    return pressing;
}

bool HeldButtons::captureChanged(bool toThisWindow) {
    if (held_ == 0 || toThisWindow) return false;
    held_ = 0;
    return true;
}

void HeldKeys::press(std::uintptr_t virtualKey) {
    // Auto-repeat sends many presses for one release, so a key is listed once.
    if (std::find(down_.begin(), down_.end(), virtualKey) == down_.end()) down_.push_back(virtualKey);
}

bool HeldKeys::release(std::uintptr_t virtualKey) {
    const auto found = std::find(down_.begin(), down_.end(), virtualKey);
    if (found == down_.end()) return false;
    down_.erase(found);
    return true;
}

}  // namespace classlib::win32
