#pragma once
// The program's first act: a request to end it (SIGTERM, SIGHUP, SIGINT)
// that comes before the backend is ready to close the window cleanly ends
// it at once with status 0, as nothing is on screen yet and nothing needs
// undoing. The three signals are then let through: the launcher (bin/shingo,
// app/Launcher.cpp) holds them back from its first instruction, so one
// that came while the dynamic loader worked is delivered here, and ends
// the program the same way. The backend replaces these handlers with its
// own once it runs.

void EndAtOnceOnRequestToEnd();
