#pragma once
// A window framed by libdecor, which draws the title bar and its buttons on
// our side of the connection: what a compositor without xdg-decoration
// (GNOME's mutter) leaves to its clients.

#include <libdecor.h>

#include "classlib/backends/wayland/ShellRole.h"

namespace classlib::wayland {

class LibdecorRole final : public ShellRole {
public:
    LibdecorRole(WaylandConnection& connection, libdecor* context, wl_surface* surface, RoleOwner& owner,
                 const RoleSpec& spec);
    ~LibdecorRole() override;
    LibdecorRole(const LibdecorRole&) = delete;
    LibdecorRole& operator=(const LibdecorRole&) = delete;

    void setTitle(const std::string& title) override;
    void setFixedSize(platform::Size logical) override;
    void setMaximised(bool maximised) override;
    void contentResized(platform::Size logical) override;
    void minimise() override { libdecor_frame_set_minimized(frame_); }
    // Commits the frame around content of `logical` size; libdecor draws
    // its decorations then.
    void commitFrame(platform::Size logical, libdecor_configuration* configuration);

private:
    static void onConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void onClose(libdecor_frame* frame, void* data);
    static void onCommit(libdecor_frame* frame, void* data);
    static void onDismissPopup(libdecor_frame* frame, const char* seat, void* data);

    WaylandConnection& connection_;
    RoleOwner& owner_;
    libdecor_frame* frame_ = nullptr;
};

}  // namespace classlib::wayland
