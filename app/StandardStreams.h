#pragma once
// The standard descriptors 0, 1 and 2 of a program started on a POSIX
// system.

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. A
// parent may start the program with them closed; the next file the program
// opens would then take that number, and the X connection or the signal
// pipe would get writes meant for standard error. Call it first thing,
// before anything else opens a file.
void MakeStandardStreamsSafe();
