// Where the program's title comes from when argv[0] names no file: the
// running executable, here the test program itself.

#include <gtest/gtest.h>

#include <string>

#include "app/ProgramFile.h"
#include "classlib/forms/Application.h"

namespace shingo::test {
namespace {

TEST(ProgramFile, ArgvZeroWhenItNamesAFile) {
    EXPECT_EQ(ProgramFilePath("/usr/games/Shingo.bin"), "/usr/games/Shingo.bin");
    EXPECT_EQ(ProgramFilePath("shingo"), "shingo");
}

TEST(ProgramFile, TheRunningExecutableWhenArgvZeroSaysNothing) {
    for (const char* argv0 : {static_cast<const char*>(nullptr), "", "/usr/bin/", ".hidden"}) {
        EXPECT_EQ(classlib::ApplicationTitleFromPath(ProgramFilePath(argv0)), "unit_tests")
            << (argv0 == nullptr ? "(null)" : argv0);
    }
}

}  // namespace
}  // namespace shingo::test
