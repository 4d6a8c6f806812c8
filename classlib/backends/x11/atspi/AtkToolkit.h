#pragma once
// ATK's toolkit hooks: the functions through which atk-bridge finds the
// application's root object and listens to the signals of every ATK object.
// A toolkit provides them by filling in ATK's AtkUtil class; these point it
// at one bridge.

namespace classlib::x11 {

class AtkBridge;

void InstallToolkitHooks(AtkBridge& bridge);
// Stops every listener that atk-bridge left behind; ATK finds no root after
// this.
void RemoveToolkitHooks();

}  // namespace classlib::x11
