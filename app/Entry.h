#pragma once
// The program's entry: build the main window and run the event loop.

#include "classlib/forms/Application.h"

// Creates Form1 and runs the application until the window closes. An error
// that escapes start-up or the loop is shown in the error report. Returns
// the exit status, 0 on every path.
int RunShingo(classlib::TApplication& Application);
