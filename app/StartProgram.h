#pragma once
// Start-up that every platform's entry function shares: open the window
// system the program was linked with, create the application object for the
// program file, run the program.

#include <string_view>

// Runs shingo. `programPath` is the program file's path (its name gives the
// application title). Returns the exit status: 0 on every road once the
// window system is open.
int StartProgram(std::string_view programPath);
