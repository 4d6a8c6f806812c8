#pragma once
// GLib's default main context, run inside the FLTK event loop on the GUI
// thread. The accessibility bridge (atk-bridge and libdbus under it) lives on
// that context; instead of a second loop or a thread, each pass of FLTK's
// loop lets GLib dispatch what is due, and GLib's descriptors and its next
// deadline are handed to FLTK's select(). Nothing polls: with nothing due,
// the program sleeps as it does without GLib.

#include <map>
#include <memory>
#include <vector>

#include <glib.h>

#include "classlib/backends/x11/FdWatch.h"
#include "classlib/backends/x11/LoopState.h"

namespace classlib::x11 {

class GlibLoop {
public:
    explicit GlibLoop(std::shared_ptr<LoopState> loop);
    ~GlibLoop();
    GlibLoop(const GlibLoop&) = delete;
    GlibLoop& operator=(const GlibLoop&) = delete;

    // Dispatches whatever GLib has due now, then hands its descriptors and
    // deadline to FLTK. FLTK calls it before every wait; the bridge calls it
    // too after work that may have queued messages.
    void pass();

private:
    static void onCheck(void* self);
    static void onDeadline(void* self);
    // Fills in what each descriptor of the last query has ready, without
    // waiting.
    void pollNow();
    // Gives FLTK the query's descriptors; false if one of them is beyond
    // what select() can hold, which then is looked at on a short deadline.
    bool watchDescriptors();
    void setDeadline(gint timeoutMs);

    std::shared_ptr<LoopState> loop_;
    GMainContext* context_;
    std::vector<GPollFD> fds_;
    gint priority_ = 0;
    bool queried_ = false;  // fds_ holds a query that waits for its check
    bool running_ = false;  // a pass is under way (GLib may call back into FLTK)
    struct Watched {
        int conditions;
        std::unique_ptr<FdWatch> watch;
    };
    std::map<int, Watched> watched_;
};

}  // namespace classlib::x11
