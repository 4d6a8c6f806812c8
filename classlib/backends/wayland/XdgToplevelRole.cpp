/*
 * Puts a window's surface on the desktop as an xdg_toplevel and turns the compositor's events into
 * calls on the RoleOwner. The constructor sends what the RoleSpec asks for before its commit, so
 * the first configure can already take it into account. A configure arrives in two steps:
 * onConfigure stores size and states in pending_, then onSurfaceConfigure acknowledges the
 * sequence and hands pending_ to the owner.
 */
#include "classlib/backends/wayland/XdgToplevelRole.h"

#include "classlib/backends/wayland/WaylandConnection.h"

namespace classlib::wayland {

XdgToplevelRole::XdgToplevelRole(WaylandConnection& connection, wl_surface* surface, RoleOwner& owner,
                                 const RoleSpec& spec)
    : owner_(owner) {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(connection.shell(), surface);
    static const xdg_surface_listener surfaceListener{&XdgToplevelRole::onSurfaceConfigure};
    xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    // configure_bounds and wm_capabilities come only from version 4 on.
    static const xdg_toplevel_listener toplevelListener{&XdgToplevelRole::onConfigure, &XdgToplevelRole::onClose,
                                                        nullptr, nullptr};
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    if (!spec.title.empty()) xdg_toplevel_set_title(toplevel_, spec.title.c_str());
    xdg_toplevel_set_app_id(toplevel_, spec.appId.c_str());
    // No parent, or a role of another kind, casts to null and leaves the window without one.
    if (auto* parent = dynamic_cast<XdgToplevelRole*>(spec.parent)) xdg_toplevel_set_parent(toplevel_, parent->toplevel_);
    if (spec.fixedSize) setFixedSize(*spec.fixedSize);
    if (zxdg_decoration_manager_v1* manager = connection.decorations()) {
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel_);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    if (spec.maximised) xdg_toplevel_set_maximized(toplevel_);
    // The first commit has no buffer: the compositor answers it with the
    // first configure, and only then may the window draw.
    wl_surface_commit(surface);
}

XdgToplevelRole::~XdgToplevelRole() {
    // The protocol fixes this order: decoration before its toplevel, toplevel before its
    // xdg_surface.
    if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
}

void XdgToplevelRole::setFixedSize(platform::Size logical) {
    // Equal minimum and maximum leave the user nothing to resize; both take effect with the
    // surface's next commit.
    xdg_toplevel_set_min_size(toplevel_, logical.width, logical.height);
    xdg_toplevel_set_max_size(toplevel_, logical.width, logical.height);
}

void XdgToplevelRole::setMaximised(bool maximised) {
    if (maximised)
        xdg_toplevel_set_maximized(toplevel_);
    else
        xdg_toplevel_unset_maximized(toplevel_);
}

void XdgToplevelRole::onConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                  wl_array* states) {
    auto* self = static_cast<XdgToplevelRole*>(data);
    // Built afresh, since the array lists only the states that hold: one that is missing has
    // ended.
    RoleConfigure next;
    next.width = width;
    next.height = height;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    // The array's size is in bytes: 8 bytes are two states.
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) next.activated = true;
        if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN)
            next.maximised = true;
    }
    self->pending_ = next;
}

void XdgToplevelRole::onClose(void* data, xdg_toplevel*) { static_cast<XdgToplevelRole*>(data)->owner_.roleCloseRequested(); }

void XdgToplevelRole::onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    // Acknowledged first: the owner may commit its answer inside roleConfigured, or destroy this
    // role there, so nothing here may be touched after that call.
    xdg_surface_ack_configure(surface, serial);
    auto* self = static_cast<XdgToplevelRole*>(data);
    self->owner_.roleConfigured(self->pending_);
}

}  // namespace classlib::wayland
