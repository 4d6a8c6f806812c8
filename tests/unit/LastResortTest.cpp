// What the entry functions do with an exception that escapes the program:
// any type at all ends in one line of report and status 1.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/LastResort.h"
#include "classlib/core/SysUtils.h"

namespace {

// Runs small programs through RunWithLastResort, one returning normally and the others throwing,
// and compares the returned status and the collected messages with what each case expects.
struct EscapeCase {
    std::string name;
    std::function<int()> program;
    int status;
    std::vector<std::string> reports;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class LastResort : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LastResort, ReportsWhatEscapesAndEndsWithItsStatus) {
    std::vector<std::string> reports;
    // The callback appends each message, so an error reported twice fails the comparison just as
    // an unreported one does.
    const int status =
        RunWithLastResort(GetParam().program, [&](const std::string& message) { reports.push_back(message); });
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(reports, GetParam().reports);
}

// Holds nothing of the thrown value: the int and the string must both end in this same line.
const std::string kUnknown = "the program stopped on an error of unknown type";

// A lambda that only throws would be deduced to return void and could not become a
// std::function<int()>, hence the written return types. The text of bad_alloc differs between
// standard libraries, so the expected message is taken from another instance.
INSTANTIATE_TEST_SUITE_P(
    Escapes, LastResort,
    ::testing::Values(
        EscapeCase{"NothingEscapes", [] { return 0; }, 0, {}},
        EscapeCase{"StandardException", []() -> int { throw std::runtime_error("cannot open display"); }, 1,
                   {"cannot open display"}},
        EscapeCase{"LibraryException", []() -> int { throw classlib::Exception("タイマーを取得できません"); }, 1,
                   {"タイマーを取得できません"}},
        EscapeCase{"OutOfMemory", []() -> int { throw std::bad_alloc(); }, 1, {std::bad_alloc().what()}},
        EscapeCase{"AnInt", []() -> int { throw 42; }, 1, {kUnknown}},
        EscapeCase{"AString", []() -> int { throw std::string("not an exception class"); }, 1, {kUnknown}}),
    [](const ::testing::TestParamInfo<EscapeCase>& param) { return param.param.name; });

}  // namespace
