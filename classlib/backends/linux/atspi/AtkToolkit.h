#pragma once
// ATK's toolkit hooks: the functions through which atk-bridge finds the
// application's root object and listens to the signals of every ATK object.
// A toolkit provides them by filling in ATK's AtkUtil class; these point it
// at one bridge.

#include "classlib/backends/linux/BridgeLoop.h"

namespace classlib::atspi {

class AtkBridge;

void InstallToolkitHooks(AtkBridge& bridge);
// Stops every listener that atk-bridge left behind; ATK finds no root after
// this.
void RemoveToolkitHooks();
// Offers a key to ATK's key event listeners (atk-bridge's, which asks the
// registry's listeners: a screen reader) as a toolkit does before it acts
// on the key; true if one of them consumed it.
[[nodiscard]] bool OfferKeyToListeners(const linuxdesktop::RawKey& key);

}  // namespace classlib::atspi
