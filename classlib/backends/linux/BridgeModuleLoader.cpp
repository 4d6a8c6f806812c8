/*
 * Looks up the module's entry by name; the cast checks nothing, so the symbol's signature must
 * match.
 */
#include "classlib/backends/linux/BridgeModuleLoader.h"

#include "classlib/backends/linux/ProgramModule.h"

namespace classlib::linuxdesktop {

OpenBridgeFunction LoadBridgeModule() {
    return reinterpret_cast<OpenBridgeFunction>(LoadProgramModule(kBridgeModuleFile, kOpenBridgeSymbol));
}

}  // namespace classlib::linuxdesktop
