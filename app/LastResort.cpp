#include "app/LastResort.h"

#include <exception>

int RunWithLastResort(const std::function<int()>& program,
                      const std::function<void(const std::string& message)>& report) {
    std::string message;
    try {
        return program();
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "the program stopped on an error of unknown type";
    }
    // Outside the handlers: a report that throws in turn is no longer one
    // in flight.
    report(message);
    return 1;
}
