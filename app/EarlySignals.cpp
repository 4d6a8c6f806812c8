#include "app/EarlySignals.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

void endAtOnce(int) { ::_exit(0); }

}  // namespace

void EndAtOnceOnRequestToEnd() {
    struct sigaction action {};
    action.sa_handler = &endAtOnce;
    sigemptyset(&action.sa_mask);
    sigset_t requests;
    sigemptyset(&requests);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&requests, signal);
    }
    // The launcher held these back while the libraries loaded; one that came
    // meanwhile is delivered here, to the handler just installed.
    ::sigprocmask(SIG_UNBLOCK, &requests, nullptr);
}
