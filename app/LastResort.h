#pragma once
// The entry functions' last line of defence. The event loop carries any
// exception out of a callback, whatever its type, and the program's own
// report covers only the library's Exception family; whatever else escapes
// the program ends here and is reported like every other failure, never in
// std::terminate without a word.

#include <functional>
#include <string>

// Runs `program` and returns its status. If it throws, `report` gets one
// line saying what went wrong (a standard exception's what(), or a sentence
// saying that the error is of no known type) and the status is 1.
int RunWithLastResort(const std::function<int()>& program,
                      const std::function<void(const std::string& message)>& report);
