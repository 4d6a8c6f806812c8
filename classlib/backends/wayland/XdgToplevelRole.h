/*
 * Ties one wl_surface to the shell's toplevel protocol for as long as the object lives. The
 * setters send their requests straight on, while the compositor's events reach the static
 * listeners, which get the object itself as their data pointer.
 */
#pragma once
// An xdg_toplevel of our own, with server-side decorations asked for where
// the compositor offers xdg-decoration (sway, KDE Plasma).

#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include "classlib/backends/wayland/ShellRole.h"

namespace classlib::wayland {

class XdgToplevelRole final : public ShellRole {
public:
    XdgToplevelRole(WaylandConnection& connection, wl_surface* surface, RoleOwner& owner, const RoleSpec& spec);
    ~XdgToplevelRole() override;
    // A copy would destroy the same protocol objects a second time.
    XdgToplevelRole(const XdgToplevelRole&) = delete;
    XdgToplevelRole& operator=(const XdgToplevelRole&) = delete;

    void setTitle(const std::string& title) override { xdg_toplevel_set_title(toplevel_, title.c_str()); }
    void setFixedSize(platform::Size logical) override;
    void setMaximised(bool maximised) override;
    void minimise() override { xdg_toplevel_set_minimized(toplevel_); }

private:
    static void onConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                            wl_array* states);
    static void onClose(void* data, xdg_toplevel* toplevel);
    static void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);

    RoleOwner& owner_;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    // Stays null where the compositor offers no decoration manager.
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    // Written by onConfigure, passed on only when the xdg_surface's configure closes the sequence.
    RoleConfigure pending_;
};

}  // namespace classlib::wayland
