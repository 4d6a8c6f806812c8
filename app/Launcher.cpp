// shingo as the user starts it: a program that links the C library alone,
// so that the dynamic loader has next to nothing to do before its main.
// Its first act holds every request to end the program (SIGTERM, SIGINT,
// SIGHUP) back; it then replaces itself with the real program, which links
// the window system's two dozen libraries. A held signal stays pending
// across the replacement and reaches the real program as soon as its main
// has installed its handlers and lets them through (app/EarlySignals.cpp),
// so a request to end that comes while the libraries load still ends the
// program with status 0. The process, and so its PID, stays the same.
//
// The real program is found from this file's own place, never from argv or
// the environment: the install tree's private folder first, then the build
// tree's (both relative to this file's folder, set by the build).
//
// Nothing of the C++ library is used, so it is not linked (see
// app/CMakeLists.txt).

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "app/ProgramName.h"

namespace {

constexpr const char* kProgramFolders[] = {SHINGO_PROGRAM_FROM_BINDIR, SHINGO_PROGRAM_IN_BUILD_TREE};
constexpr char kProgramFile[] = "shingo";
constexpr int kFolderCount = sizeof kProgramFolders / sizeof kProgramFolders[0];

// A shell's statuses for a command it could not run.
constexpr int kNotFound = 127;
constexpr int kNotExecutable = 126;

void holdRequestsToEnd() {
    sigset_t requests;
    sigemptyset(&requests);
    sigaddset(&requests, SIGTERM);
    sigaddset(&requests, SIGINT);
    sigaddset(&requests, SIGHUP);
    sigprocmask(SIG_BLOCK, &requests, nullptr);
}

void reportFailure(const char* what, int error) {
    fprintf(stderr, "%.*s: cannot start %s: %s\n", static_cast<int>(shingo::kProgramName.size()),
            shingo::kProgramName.data(), what, strerror(error));
}

}  // namespace

int main(int, char* argv[]) {
    holdRequestsToEnd();

    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self - 1)) {
        reportFailure("the program (its own file, /proc/self/exe, is unknown)",
                      length <= 0 ? errno : ENAMETOOLONG);
        return kNotFound;
    }
    self[length] = '\0';
    char* const slash = strrchr(self, '/');
    if (slash != nullptr) *slash = '\0';

    // Each place in turn; a file that is missing sends us to the next, any
    // other failure is the one to tell about.
    char tried[kFolderCount][PATH_MAX];
    for (int i = 0; i < kFolderCount; ++i) {
        const int written = snprintf(tried[i], sizeof tried[i], "%s/%s/%s", self, kProgramFolders[i], kProgramFile);
        if (written < 0 || written >= static_cast<int>(sizeof tried[i])) {
            reportFailure("the program (the path to its folder is too long)", ENAMETOOLONG);
            return kNotFound;
        }
        execv(tried[i], argv);
        if (errno != ENOENT) {
            const int error = errno;
            reportFailure(tried[i], error);
            return kNotExecutable;
        }
    }
    char places[kFolderCount * (PATH_MAX + 4)] = "";
    for (int i = 0; i < kFolderCount; ++i) {
        if (i > 0) strcat(places, " or ");
        strcat(places, tried[i]);
    }
    reportFailure(places, ENOENT);
    return kNotFound;
}
