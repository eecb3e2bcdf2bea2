// The built sorvek's terminal check, run with a key script, and how it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/program_run.hpp"

namespace {

using testkit::IsScreenFile;
using testkit::lastScreen;
using testkit::RowIs;
using testkit::Shows;

testkit::RunResult runWithKeys(const std::string& keys) {
    testkit::RunOptions options;
    options.keys = keys;
    options.env["SORVEK_TERMINAL_CHECK"] = "1";
    return testkit::runProcess(SORVEK_PROGRAM, options);
}

TEST(SorvekConsole, TheCheckShowsGlyphsColoursAndKeysAndEscEndsItWithStatus0) {
    const auto run = runWithKeys("hello{Enter}a{Left}{F1}{CtrlRight}{x7F}{Esc}");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The glyph table, the colour samples, the line typed and the key
    // events; no beep, no error report.
    EXPECT_THAT(lastScreen(run.screens), IsScreenFile("tests/screens/sorvek_console_check.txt"));
}

// Control codes typed into the line act in its echo (a form feed clears the
// screen); the screen is drawn again after it, and the line shows them as
// glyphs.
TEST(SorvekConsole, ControlCodesTypedIntoTheLineShowAsGlyphs) {
    const auto run = runWithKeys("a{x0C}b{x07}{Tab}c{Enter}{Esc}");
    EXPECT_EQ(run.status, 0);
    const auto screen = lastScreen(run.screens);
    EXPECT_THAT(screen, RowIs(1, " SORVEK M2.0 - console check"));
    EXPECT_THAT(screen, RowIs(21, "You typed: a\u2640b\u2022\u25CBc"));
    EXPECT_THAT(screen, Shows("B \u2551 \u2591 \u2592 \u2593 \u2502"));
}

// The keys fill the last three rows; when they are full the oldest go.
TEST(SorvekConsole, TheOldestKeysMakeRoomForNewOnes) {
    std::string keys = "{Enter}";
    for (int i = 0; i < 35; ++i) keys += "x";
    const auto run = runWithKeys(keys + "y{Esc}");
    EXPECT_EQ(run.status, 0);
    std::string full;
    for (int i = 0; i < 9; ++i) full += "(120,0) ";
    const auto screen = lastScreen(run.screens);
    EXPECT_THAT(screen, RowIs(23, full + "(120,0)"));
    EXPECT_THAT(screen, RowIs(24, full + "(120,0)"));
    EXPECT_THAT(screen, RowIs(25, full + "(121,0)"));
}

TEST(SorvekConsole, AKeyScriptThatEndsEarlyEndsTheProgramWithStatus3) {
    const auto run = runWithKeys("hel");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("key script ended"), std::string::npos) << run.err;
    EXPECT_THAT(lastScreen(run.screens), Shows("\nType a line: hel\n"));
}

}  // namespace
