#pragma once
// The program's first act: a request to end it (SIGTERM, SIGHUP, SIGINT)
// that comes before the backend is ready to close the window cleanly ends
// it at once with status 0, as nothing is on screen yet and nothing needs
// undoing. The backend replaces these handlers with its own once it runs.

void EndAtOnceOnRequestToEnd();
