#pragma once
// Which file the running program is, for its title.

#include <string>

// The path the application title comes from: `argv0` as the program was
// started, unless it names no file (null, empty, a folder, a name that
// leaves no title); then the running executable's own path; failing that,
// the program's name.
std::string ProgramFilePath(const char* argv0);
