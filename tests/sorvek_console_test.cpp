// The built sorvek's terminal check, run with a key script, and how it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/program_run.hpp"

namespace {

using testing_support::IsScreenFile;
using testing_support::lastScreen;
using testing_support::Shows;

testing_support::RunResult runWithKeys(const std::string& keys) {
    testing_support::RunOptions options;
    options.keys = keys;
    options.env["SORVEK_TERMINAL_CHECK"] = "1";
    return testing_support::runProgram(SORVEK_PROGRAM, options);
}

TEST(SorvekConsole, AnUntrappedErrorIsReportedOnTheLastScreenAndEndsTheProgram) {
    const auto run = runWithKeys("hello{Enter}a{Left}{Esc}");
    EXPECT_EQ(run.status, 53);
    EXPECT_EQ(run.err, "");
    // The glyphs, the colours line, the line edit, the keys, the error and
    // its beep.
    EXPECT_THAT(lastScreen(run.screens), IsScreenFile("tests/screens/sorvek_console_check_error.txt"));
}

TEST(SorvekConsole, AKeyScriptThatEndsEarlyEndsTheProgramWithStatus3) {
    const auto run = runWithKeys("hel");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("key script ended"), std::string::npos) << run.err;
    EXPECT_THAT(lastScreen(run.screens), Shows("\nType a line: hel\n"));
}

}  // namespace
