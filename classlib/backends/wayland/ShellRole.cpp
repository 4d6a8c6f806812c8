/*
 * Chooses which kind of role frames a window, by what the connection offers.
 */
#include "classlib/backends/wayland/ShellRole.h"

#include "classlib/backends/wayland/LibdecorRole.h"
#include "classlib/backends/wayland/WaylandConnection.h"
#include "classlib/backends/wayland/XdgToplevelRole.h"

namespace classlib::wayland {

std::unique_ptr<ShellRole> makeRole(WaylandConnection& connection, wl_surface* surface, RoleOwner& owner,
                                    const RoleSpec& spec) {
    if (connection.decorations() == nullptr) {
        // Asked for only when the compositor offers no decorations; if this is null too, the
        // window gets a plain toplevel.
        if (libdecor* context = connection.clientDecorations())
            return std::make_unique<LibdecorRole>(connection, context, surface, owner, spec);
    }
    return std::make_unique<XdgToplevelRole>(connection, surface, owner, spec);
}

}  // namespace classlib::wayland
