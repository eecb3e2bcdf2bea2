// The built sorvek's terminal check, run with a key script, and how it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/program_run.hpp"

namespace {

using testing_support::lastScreen;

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
    const std::string screen = lastScreen(run.screens);
    EXPECT_NE(screen.find(" SORVEK M2.0 - console check\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2554\u2550\u2550\u2550"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u263A \u263B \u2665"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Type a line: hello\nYou typed: hello\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Key 97 0\nKey 0 75\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Raising error 53\nError 53 at pgm-ctr: 1\n"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("beeps 1"), std::string::npos) << screen;
}

TEST(SorvekConsole, AKeyScriptThatEndsEarlyEndsTheProgramWithStatus3) {
    const auto run = runWithKeys("hel");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("key script ended"), std::string::npos) << run.err;
    EXPECT_NE(lastScreen(run.screens).find("Type a line: hel\n"), std::string::npos)
        << run.screens;
}

}  // namespace
