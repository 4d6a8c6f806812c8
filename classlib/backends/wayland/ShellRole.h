#pragma once
// What makes a surface a desktop window: an xdg_toplevel of our own, with
// the compositor's decorations where it offers xdg-decoration
// (XdgToplevelRole), or a libdecor frame that draws a title bar on the
// client's side where it does not, as on GNOME (LibdecorRole). The window
// talks to either through this interface.

#include <memory>
#include <optional>
#include <string>

#include <wayland-client.h>

#include "classlib/platform/Geometry.h"

namespace classlib::wayland {

class WaylandConnection;

// What the compositor asked for in one configure, in logical pixels; a
// size of 0 leaves it to the window.
struct RoleConfigure {
    int width = 0;
    int height = 0;
    bool activated = false;
    bool maximised = false;
};

// The window, as its role calls it back.
class RoleOwner {
public:
    // A configure, already acknowledged; the window commits in answer.
    virtual void roleConfigured(const RoleConfigure& configure) = 0;
    virtual void roleCloseRequested() = 0;
    // The decorations want the window's surface committed with theirs.
    virtual void roleWantsCommit() = 0;
    // The size the window will commit for `configure`, in logical pixels.
    [[nodiscard]] virtual platform::Size roleContentSize(const RoleConfigure& configure) const = 0;

protected:
    ~RoleOwner() = default;
};

class ShellRole;

struct RoleSpec {
    std::string appId;
    std::string title;
    ShellRole* parent = nullptr;               // a dialog's owner
    std::optional<platform::Size> fixedSize;  // a dialog's, logical
    bool maximised = false;
};

class ShellRole {
public:
    virtual ~ShellRole() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setFixedSize(platform::Size logical) = 0;
    // The window took a size of its own (the library asked for it), in
    // logical pixels: decorations drawn on our side follow it.
    virtual void contentResized(platform::Size /*logical*/) {}
    virtual void setMaximised(bool maximised) = 0;
    virtual void minimise() = 0;
};

// The role for `surface`, mapped at once: its first configure follows.
// The compositor's decorations where it draws them, libdecor's otherwise.
[[nodiscard]] std::unique_ptr<ShellRole> makeRole(WaylandConnection& connection, wl_surface* surface,
                                                  RoleOwner& owner, const RoleSpec& spec);

}  // namespace classlib::wayland
