/*
 * Checks the console on a machine whose keys come from a script, so that screens, beeps and
 * elapsed time can be compared. Tests that need a console build a Rig of their own, act on it,
 * then look at the display, the clock or the script, where atEnd shows that the keys given were
 * taken. The CursorShape tests also ask a question inside a ConsoleSession.
 */
#include "numberer/screen/console.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "numberer/screen/console_test.hpp"
#include "numberer/screen/prompts.hpp"

namespace {

using namespace numberer::testing;

// The console rig and the moment of its clock.
struct Rig : ConsoleRig {
    using ConsoleRig::ConsoleRig;
    // The clock is read twice with no check for midnight in between, as CurrentMoment has; the
    // test that crosses midnight compares the DateTime fields instead.
    long double moment() { return numberer::MomentOf(machine.now(), machine.now()); }
};

TEST(TitleBox, AllLinesEmptyDrawsTheFrameAlone) {
    Rig rig("");
    // Another mode, a stray coloured cell and reverse video come first, so the checks fail if the
    // box does not reset the screen. With no text there are two side rows and the cursor goes to
    // row 0 + 7.
    rig.machine.setMode(1);
    rig.machine.display().put(10, 10, 'x', 0x1E);
    rig.console.ReverseVideo();
    rig.console.DrawTitleBox({});
    // Text mode 0, the block cursor (shape 0-7) at row 7, column 1.
    EXPECT_THAT(rig.screen(), IsScreenFile("numberer/screen/screens/title_box_frame.txt"));
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(rig.Attribute(r, c), numberer::normalVideo) << r << "," << c << rig.screen();
}

TEST(TitleBox, CentresLinesAndCutsLongOnes) {
    Rig rig("");
    const std::string longLine = std::string(80, 'L') + "tail";
    numberer::TitleLines lines{"Hello", longLine, "", "", "last"};
    rig.console.DrawTitleBox(lines);
    // Five lines shown: seven side rows between the borders; the long line
    // is cut, not wrapped into the next row; the cursor goes to row 12.
    EXPECT_THAT(rig.screen(), IsScreenFile("numberer/screen/screens/title_box_lines.txt"));
}

TEST(CentreLine, WritesOnlyOnScreenRows) {
    Rig rig("");
    rig.console.ResetScreen();
    // GotoXY would bring rows 0 and 26 into the screen as 1 and 25, so the blank screen shows that
    // CentreLine turns them away first.
    rig.console.CentreLine("ab", 0);
    rig.console.CentreLine("ab", 26);
    EXPECT_THAT(rig.screen(), IsScreenFile("numberer/screen/screens/blank.txt"));
    rig.console.CentreLine("abc", 25);
    EXPECT_THAT(rig.screen(), CellsAre(25, 39, "abc "));
}

TEST(TimedPause, EscEndsItAtOnce) {
    Rig rig("{poll 0}{Esc}");
    const long double before = rig.moment();
    rig.console.TimedPause(1.0);
    EXPECT_EQ(rig.moment(), before);
    EXPECT_TRUE(rig.script->atEnd());
}

TEST(TimedPause, OtherKeysAreConsumedWithoutShorteningIt) {
    const double tick = 1.0 / pc::ticksPerSecond;
    for (const std::string keys : {"", "{poll 0}a{poll 0}{F1}{poll 3}b"}) {
        Rig rig(keys);
        const long double before = rig.moment();
        rig.console.TimedPause(1.0);
        const double elapsed = static_cast<double>(rig.moment() - before);
        EXPECT_GE(elapsed, 1.0) << keys;
        // The last waitTicks can overrun the second by a tick; 0.011 leaves a little over one
        // hundredth, the smallest step of the clock reading.
        EXPECT_LT(elapsed, 1.0 + tick + 0.011) << keys;
        EXPECT_TRUE(rig.script->atEnd()) << keys;
        EXPECT_FALSE(rig.machine.keyWaiting()) << keys;
        EXPECT_EQ(rig.script->tones(), 0);
    }
}

TEST(TimedPause, RunsOnAcrossMidnight) {
    pc::ScriptOptions options;
    options.clockStart = pc::parseClockStart("1999-12-31 23:59:59.80");
    Rig rig("", options);
    rig.console.TimedPause(1.0);
    const pc::DateTime after = rig.machine.now();
    EXPECT_EQ(after.year, 2000);
    EXPECT_EQ(after.month, 1);
    EXPECT_EQ(after.day, 1);
    EXPECT_EQ(after.hour, 0);
    EXPECT_EQ(after.second, 0);
    // 59.80 plus one second is 0.80 of the next day; the rest of the range is room for the last
    // tick.
    EXPECT_GE(after.hundredths, 80);
    EXPECT_LT(after.hundredths, 87);
}

TEST(Moment, IsContinuousAtMidnightAndNoon) {
    pc::DateTime lateDay{2024, 2, 29, 23, 59, 59, 99};
    pc::DateTime nextDay{2024, 3, 1, 0, 0, 0, 0};
    // Counted from the same noon, the moments are 43199.99 s and 86400 - 43200 s. Near 2.1e11
    // neighbouring doubles are about 3e-5 apart, so where long double is no wider than double an
    // exact 0.01 cannot be expected.
    EXPECT_NEAR(static_cast<double>(numberer::MomentOf(nextDay, nextDay) -
                                    numberer::MomentOf(lateDay, lateDay)),
                0.01, 1e-4);
    pc::DateTime noon{2000, 1, 1, 12, 0, 0, 0};
    EXPECT_EQ(numberer::MomentOf(noon, noon), 2451545.0L * 86400.0L);
}

TEST(Assert, FailureShowsTheMessageWaitsForAKeyAndEndsWithZero) {
    Rig rig("x");
    rig.console.Assert(true, "never shown");
    EXPECT_EQ(rig.script->tones(), 0);
    EXPECT_THAT(rig.screen(), RowIs(1, ""));
    try {
        rig.console.Assert(false, "Insufficient Memory to Run Program");
        FAIL() << "no exit";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(exit.message, "");
    }
    const std::string text = " Fatal Assertion Error --- Insufficient Memory to Run Program";
    EXPECT_THAT(rig.screen(), RowIs(1, text));
    EXPECT_EQ(rig.console.WhereY(), 2) << rig.screen();
    EXPECT_EQ(rig.script->tones(), 1);
    EXPECT_TRUE(rig.script->atEnd());
}

TEST(Keyboard, DrainAndWaitForAKey) {
    // The three keys after {poll 0} are drained; {s99} does not count as waiting and is left for
    // WaitForKey.
    Rig rig("{poll 0}a{poll 0}{F1}{poll 0}b{s99}");
    rig.console.DrainKeyboard();
    EXPECT_FALSE(rig.machine.keyWaiting());
    EXPECT_EQ(rig.script->tones(), 0);
    EXPECT_EQ(rig.console.WaitForKey(), pc::extendedKey(99));
    EXPECT_EQ(rig.script->tones(), 1);
    EXPECT_TRUE(rig.script->atEnd());
}

TEST(Write, TeletypeRules) {
    Rig rig("");
    rig.console.ResetScreen();
    rig.console.GotoXY(78, 3);
    // From column 78, abc fills the row and the text goes on in row 4. The bell takes no cell, and
    // the backspace steps back onto the f, which X replaces.
    rig.console.Write("abc\adef\bX");
    EXPECT_THAT(rig.screen(), CellsAre(3, 78, "abc"));
    EXPECT_THAT(rig.screen(), CellsAre(4, 1, "deX "));
    EXPECT_EQ(rig.script->tones(), 1);
    rig.console.WriteLine("!");
    EXPECT_THAT(rig.screen(), CursorAt(5, 1));
    // A line end on the last row scrolls the screen up.
    rig.console.GotoXY(1, 25);
    rig.console.ReverseVideo();
    rig.console.WriteLine("z");
    EXPECT_THAT(rig.screen(), CellsAre(24, 1, "z "));
    EXPECT_THAT(rig.screen(), CellsAre(3, 1, "deX!"));
    EXPECT_EQ(rig.Attribute(24, 1), numberer::reverseVideo) << rig.screen();
    EXPECT_EQ(rig.console.WhereY(), 25) << rig.screen();
}

class CursorShape : public ::testing::Test {
protected:
    // 3-5 differs from the block 0-7, the field editor's 1-6 and the 6-7 that Console starts with,
    // so only the saved shape can pass as restored.
    static void presetShape(Rig& rig) { rig.machine.display().setCursorShape(3, 5); }
    static void expectShape(Rig& rig, int start, int end) {
        EXPECT_EQ(rig.machine.display().cursorStart(), start);
        EXPECT_EQ(rig.machine.display().cursorEnd(), end);
    }
};

TEST_F(CursorShape, BlockWhileRunningAndRestoredAtTheEnd) {
    Rig rig("5{Enter}");
    presetShape(rig);
    {
        numberer::ConsoleSession session(rig.console);
        expectShape(rig, 0, 7);
        EXPECT_EQ(numberer::AskNumber(rig.console, "Starting Line", 100), 5);
        expectShape(rig, 0, 7);
    }
    expectShape(rig, 3, 5);
    // The field editor's own cursor showed while a key was awaited.
    EXPECT_NE(rig.script->snapshotLog().find("shape 1-6"), std::string::npos);
}

TEST_F(CursorShape, RestoredWhenTheProgramEndsMidQuestion) {
    // The keys end before Enter, so the script ends the program from inside AskNumber with status
    // 3. The session is destroyed during unwinding, before the handler runs.
    Rig rig("12");
    presetShape(rig);
    try {
        numberer::ConsoleSession session(rig.console);
        numberer::AskNumber(rig.console, "Starting Line", 100);
        FAIL() << "the script should have ended the program";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
    }
    expectShape(rig, 3, 5);
}

}  // namespace
