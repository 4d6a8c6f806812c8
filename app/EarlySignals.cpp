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
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}
