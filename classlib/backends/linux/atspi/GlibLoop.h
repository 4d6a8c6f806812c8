#pragma once
// GLib's default main context, run inside the program's event loop on the
// GUI thread. The accessibility bridge (atk-bridge and libdbus under it)
// lives on that context; instead of a second loop or a thread, each turn of
// the program's loop lets GLib dispatch what is due, and GLib's descriptors
// and its next deadline go to the program's loop (BridgeLoop), whose one
// registry watches them. Nothing polls: with nothing due, the program
// sleeps as it does without GLib.

#include <map>
#include <memory>
#include <vector>

#include <glib.h>

#include "classlib/backends/linux/BridgeLoop.h"

namespace classlib::atspi {

class GlibLoop {
public:
    explicit GlibLoop(linuxdesktop::BridgeLoop& loop);
    ~GlibLoop();
    GlibLoop(const GlibLoop&) = delete;
    GlibLoop& operator=(const GlibLoop&) = delete;

    // Dispatches whatever GLib has due now and hands its descriptors to the
    // loop; the loop's next wait is short enough for GLib's deadline. The
    // loop calls it before every wait; the bridge calls it too after work
    // that may have queued messages.
    void pass();

private:
    // One pass; answers how long the loop may wait (ms, -1: no limit).
    int run();
    // Fills in what each descriptor of the last query has ready, without
    // waiting.
    void pollNow();
    // Gives the loop the query's descriptors; false if one of them cannot
    // be watched, which then is looked at on a short deadline.
    bool watchDescriptors();

    linuxdesktop::BridgeLoop& loop_;
    GMainContext* context_;
    std::vector<GPollFD> fds_;
    gint priority_ = 0;
    bool queried_ = false;  // fds_ holds a query that waits for its check
    bool running_ = false;  // a pass is under way (GLib may call back into the loop)
    struct Watched {
        short conditions;
        std::unique_ptr<linuxdesktop::BridgeLoop::Handle> watch;
    };
    std::map<int, Watched> watched_;
    std::unique_ptr<linuxdesktop::BridgeLoop::Handle> hook_;
    // A pass made outside the loop's hook asks for one more turn at once,
    // so that the loop's next wait takes GLib's deadline into account.
    std::unique_ptr<linuxdesktop::BridgeLoop::Handle> wake_;
};

}  // namespace classlib::atspi
