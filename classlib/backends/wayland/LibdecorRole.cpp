#include "classlib/backends/wayland/LibdecorRole.h"

#include "classlib/backends/wayland/WaylandConnection.h"


namespace classlib::wayland {

LibdecorRole::LibdecorRole(WaylandConnection& connection, libdecor* context, wl_surface* surface, RoleOwner& owner,
                           const RoleSpec& spec)
    : connection_(connection), owner_(owner) {
    static libdecor_frame_interface interface{&LibdecorRole::onConfigure, &LibdecorRole::onClose,
                                              &LibdecorRole::onCommit, &LibdecorRole::onDismissPopup,
                                              nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr};
    connection_.withReserveFree([&] { frame_ = libdecor_decorate(context, surface, &interface, this); });
    if (!spec.title.empty()) libdecor_frame_set_title(frame_, spec.title.c_str());
    libdecor_frame_set_app_id(frame_, spec.appId.c_str());
    if (auto* parent = dynamic_cast<LibdecorRole*>(spec.parent)) libdecor_frame_set_parent(frame_, parent->frame_);
    if (spec.fixedSize) setFixedSize(*spec.fixedSize);
    if (spec.maximised) libdecor_frame_set_maximized(frame_);
    // Maps it: the first configure follows.
    connection_.withReserveFree([this] { libdecor_frame_map(frame_); });
}

LibdecorRole::~LibdecorRole() { libdecor_frame_unref(frame_); }

void LibdecorRole::setFixedSize(platform::Size logical) {
    libdecor_frame_set_min_content_size(frame_, logical.width, logical.height);
    libdecor_frame_set_max_content_size(frame_, logical.width, logical.height);
    // A dialog of fixed size has no resize edges and no maximise button.
    libdecor_frame_unset_capabilities(frame_, static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE |
                                                                                  LIBDECOR_ACTION_FULLSCREEN));
}

void LibdecorRole::setTitle(const std::string& title) {
    // The title bar is drawn again with it.
    connection_.withReserveFree([&] { libdecor_frame_set_title(frame_, title.c_str()); });
}

void LibdecorRole::commitFrame(platform::Size logical, libdecor_configuration* configuration) {
    // The plugin draws the decorations into buffers of its own, each a
    // file: they are made here.
    connection_.withReserveFree([&] {
        libdecor_state* state = libdecor_state_new(logical.width, logical.height);
        libdecor_frame_commit(frame_, state, configuration);
        libdecor_state_free(state);
    });
}

// A commit without a configure: libdecor sizes its frame around it.
void LibdecorRole::contentResized(platform::Size logical) { commitFrame(logical, nullptr); }

void LibdecorRole::setMaximised(bool maximised) {
    connection_.withReserveFree([&] {
        if (maximised)
            libdecor_frame_set_maximized(frame_);
        else
            libdecor_frame_unset_maximized(frame_);
    });
}

void LibdecorRole::onConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto* self = static_cast<LibdecorRole*>(data);
    RoleConfigure next;
    int width = 0;
    int height = 0;
    if (libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
        next.width = width;
        next.height = height;
    }
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (libdecor_configuration_get_window_state(configuration, &state)) {
        next.activated = (state & LIBDECOR_WINDOW_STATE_ACTIVE) != 0;
        next.maximised = (state & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN)) != 0;
    }
    // libdecor acknowledges the configure and sizes its frame around the
    // content the window is about to commit.
    (void)frame;
    self->commitFrame(self->owner_.roleContentSize(next), configuration);
    self->owner_.roleConfigured(next);
}

void LibdecorRole::onClose(libdecor_frame*, void* data) { static_cast<LibdecorRole*>(data)->owner_.roleCloseRequested(); }

void LibdecorRole::onCommit(libdecor_frame*, void* data) { static_cast<LibdecorRole*>(data)->owner_.roleWantsCommit(); }

// The window opens no popups.
void LibdecorRole::onDismissPopup(libdecor_frame*, const char*, void*) {}

}  // namespace classlib::wayland
