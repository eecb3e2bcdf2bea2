/*
 * Drives the console on a scripted machine: the keys come from a text, and the screen, clock and
 * tones are read back afterwards. Each test builds its own Rig, acts through the console and then
 * looks at the machine beneath it, so what is checked is the resulting display and not the calls
 * made. Pauses are measured on the machine's clock through MomentOf. The last tests add
 * ConsoleSession and a question to see the cursor's shape put back, also when the script runs out.
 */
#include "numberer/console.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "numberer/prompts.hpp"
#include "platform/script_backend.hpp"

namespace {

using numberer::Console;

// A machine on the script back end with numberer's console on it.
struct Rig {
    // Delegates to the private constructor, which needs the backend as a pointer before the
    // machine takes it over.
    explicit Rig(const std::string& keys, pc::ScriptOptions options = {})
        : Rig(pc::ScriptBackend::fromText(keys, std::move(options))) {}

    // Row 1..25 as text, all 80 columns.
    std::string row(int r) const {
        // Rows count from 1 here and in the console, but the display's cells count from 0, hence r
        // - 1.
        std::string text;
        for (int c = 0; c < 80; ++c)
            text.push_back(static_cast<char>(machine.display().cell(r - 1, c).ch));
        return text;
    }
    long double moment() { return numberer::MomentOf(machine.now(), machine.now()); }

    // The order of these members matters: script is copied from the pointer before machine takes
    // ownership, and console is built on a finished machine. script owns nothing and is good for
    // as long as machine lives.
    pc::ScriptBackend* script;
    pc::Machine machine;
    Console console;

private:
    explicit Rig(std::unique_ptr<pc::ScriptBackend> backend)
        : script(backend.get()), machine(std::move(backend)), console(machine) {}
};

// Makes 80 columns: 1 + 77 + 1 for the box and a blank in the last column.
std::string boxRow(char left, char fill, char right) {
    return std::string(1, left) + std::string(77, fill) + std::string(1, right) + " ";
}

const std::string top = boxRow('\xC9', '\xCD', '\xBB');
const std::string side = boxRow('\xBA', ' ', '\xBA');
const std::string bottom = boxRow('\xC8', '\xCD', '\xBC');
const std::string blankRow(80, ' ');

TEST(TitleBox, AllLinesEmptyDrawsTheFrameAlone) {
    Rig rig("");
    // Another mode, a stray character and reverse video are set up first, so the test fails if
    // drawing relies on a fresh screen.
    rig.machine.setMode(1);
    rig.machine.display().put(10, 10, 'x', 0x1E);
    rig.console.ReverseVideo();
    rig.console.DrawTitleBox({});
    EXPECT_EQ(rig.machine.display().mode(), 0);
    EXPECT_EQ(rig.row(1), top);
    EXPECT_EQ(rig.row(2), side);
    EXPECT_EQ(rig.row(3), side);
    EXPECT_EQ(rig.row(4), bottom);
    for (int r = 5; r <= 25; ++r)
        EXPECT_EQ(rig.row(r), blankRow) << r;
    // The cursor ends three rows below the bottom border: 4 + 3 = 7 here, 9 + 3 = 12 in the next
    // test.
    EXPECT_EQ(rig.console.WhereY(), 7);
    EXPECT_EQ(rig.console.WhereX(), 1);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(rig.machine.display().cell(r, c).attr, numberer::normalVideo);
    EXPECT_EQ(rig.machine.display().cursorStart(), 0);
    EXPECT_EQ(rig.machine.display().cursorEnd(), 7);
}

TEST(TitleBox, CentresLinesAndCutsLongOnes) {
    Rig rig("");
    // 84 characters, four more than a row holds, so "tail" must vanish.
    const std::string longLine = std::string(80, 'L') + "tail";
    numberer::TitleLines lines{"Hello", longLine, "", "", "last"};
    rig.console.DrawTitleBox(lines);
    // Five lines shown: seven side rows between the borders.
    EXPECT_EQ(rig.row(1), top);
    // The first column from 0 is (80 - length) / 2 rounded down: 37 for the five letters of Hello,
    // 38 for the four of last. The side borders around the text must survive.
    EXPECT_EQ(rig.row(3), side.substr(0, 37) + "Hello" + side.substr(42));
    EXPECT_EQ(rig.row(4), std::string(80, 'L'));
    EXPECT_EQ(rig.row(5), side);  // not wrapped into the next row
    EXPECT_EQ(rig.row(6), side);
    EXPECT_EQ(rig.row(7), side.substr(0, 38) + "last" + side.substr(42));
    EXPECT_EQ(rig.row(8), side);
    EXPECT_EQ(rig.row(9), bottom);
    EXPECT_EQ(rig.row(10), blankRow);
    EXPECT_EQ(rig.console.WhereY(), 12);
    EXPECT_EQ(rig.console.WhereX(), 1);
}

TEST(CentreLine, WritesOnlyOnScreenRows) {
    Rig rig("");
    rig.console.ResetScreen();
    // Rows 0 and 26 lie just outside 1 to 25 and must leave the screen untouched.
    rig.console.CentreLine("ab", 0);
    rig.console.CentreLine("ab", 26);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(rig.row(r), blankRow);
    rig.console.CentreLine("abc", 25);
    EXPECT_EQ(rig.row(25).substr(38, 4), "abc ");
}

TEST(TimedPause, EscEndsItAtOnce) {
    Rig rig("{poll 0}{Esc}");
    const long double before = rig.moment();
    rig.console.TimedPause(1.0);
    // Equal moments mean that the clock did not advance at all, and the script at its end shows
    // that Esc was taken.
    EXPECT_EQ(rig.moment(), before);
    EXPECT_TRUE(rig.script->atEnd());
}

TEST(TimedPause, OtherKeysAreConsumedWithoutShorteningIt) {
    // A pause may overrun by up to a tick, and the clock reads in hundredths, so the upper bound
    // allows one tick and slightly more than a hundredth.
    const double tick = 1.0 / pc::ticksPerSecond;
    for (const std::string keys : {"", "{poll 0}a{poll 0}{F1}{poll 3}b"}) {
        Rig rig(keys);
        const long double before = rig.moment();
        rig.console.TimedPause(1.0);
        const double elapsed = static_cast<double>(rig.moment() - before);
        EXPECT_GE(elapsed, 1.0) << keys;
        EXPECT_LT(elapsed, 1.0 + tick + 0.011) << keys;
        EXPECT_TRUE(rig.script->atEnd()) << keys;
        EXPECT_FALSE(rig.machine.keyWaiting()) << keys;
        EXPECT_EQ(rig.script->tones(), 0);
    }
}

TEST(TimedPause, RunsOnAcrossMidnight) {
    pc::ScriptOptions options;
    // One second from 23:59:59.80 ends at 00:00:00.80 of the next year. A pause reckoned by time
    // of day alone would see the clock jump back.
    options.clockStart = pc::parseClockStart("1999-12-31 23:59:59.80");
    Rig rig("", options);
    rig.console.TimedPause(1.0);
    const pc::DateTime after = rig.machine.now();
    EXPECT_EQ(after.year, 2000);
    EXPECT_EQ(after.month, 1);
    EXPECT_EQ(after.day, 1);
    EXPECT_EQ(after.hour, 0);
    EXPECT_EQ(after.second, 0);
    EXPECT_GE(after.hundredths, 80);
    EXPECT_LT(after.hundredths, 87);
}

TEST(Moment, IsContinuousAtMidnightAndNoon) {
    pc::DateTime lateDay{2024, 2, 29, 23, 59, 59, 99};
    pc::DateTime nextDay{2024, 3, 1, 0, 0, 0, 0};
    // Moments are about 2.1e11 seconds, where a double steps by some 0.00003, so the hundredth is
    // compared with a tolerance.
    EXPECT_NEAR(static_cast<double>(numberer::MomentOf(nextDay, nextDay) -
                                    numberer::MomentOf(lateDay, lateDay)),
                0.01, 1e-4);
    // Noon on 1 January 2000 is Julian day 2451545, counted here in seconds.
    pc::DateTime noon{2000, 1, 1, 12, 0, 0, 0};
    EXPECT_EQ(numberer::MomentOf(noon, noon), 2451545.0L * 86400.0L);
}

TEST(Assert, FailureShowsTheMessageWaitsForAKeyAndEndsWithZero) {
    Rig rig("x");
    rig.console.Assert(true, "never shown");
    EXPECT_EQ(rig.script->tones(), 0);
    EXPECT_EQ(rig.row(1), blankRow);
    // Assert leaves by throwing ProgramExit, so reaching FAIL means that it returned.
    try {
        rig.console.Assert(false, "Insufficient Memory to Run Program");
        FAIL() << "no exit";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(exit.message, "");
    }
    const std::string text = " Fatal Assertion Error --- Insufficient Memory to Run Program";
    EXPECT_EQ(rig.row(1), text + std::string(80 - text.size(), ' '));
    EXPECT_EQ(rig.console.WhereY(), 2);
    EXPECT_EQ(rig.script->tones(), 1);
    EXPECT_TRUE(rig.script->atEnd());
}

TEST(Keyboard, DrainAndWaitForAKey) {
    // Draining takes a, F1 and b. The last key has no {poll 0} before it and stays for WaitForKey,
    // which sounds one tone.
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
    // abc fills columns 78 to 80, and the bell sounds without using a column. def then starts row
    // 4, and the backspace steps onto f, which X overwrites.
    rig.console.Write("abc\adef\bX");
    EXPECT_EQ(rig.row(3).substr(77), "abc");
    EXPECT_EQ(rig.row(4).substr(0, 4), "deX ");
    EXPECT_EQ(rig.script->tones(), 1);
    rig.console.WriteLine("!");
    EXPECT_EQ(rig.console.WhereY(), 5);
    EXPECT_EQ(rig.console.WhereX(), 1);
    // A line end on the last row scrolls the screen up.
    rig.console.GotoXY(1, 25);
    rig.console.ReverseVideo();
    rig.console.WriteLine("z");
    // The scroll moves each row up by one: z goes from row 25 to 24 and deX! from row 4 to 3,
    // while the cursor stays on row 25.
    EXPECT_EQ(rig.row(24).substr(0, 2), "z ");
    EXPECT_EQ(rig.row(3).substr(0, 4), "deX!");
    EXPECT_EQ(rig.machine.display().cell(23, 0).attr, numberer::reverseVideo);
    EXPECT_EQ(rig.console.WhereY(), 25);
}

class CursorShape : public ::testing::Test {
protected:
    // The shape 3-5 differs from the session's 0-7 and the editor's 1-6, so finding it again
    // proves that it was restored.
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
        // The session ends with this block, and its destructor puts the old shape back before the
        // check below.
        numberer::ConsoleSession session(rig.console);
        expectShape(rig, 0, 7);
        EXPECT_FALSE(rig.console.monochrome());
        EXPECT_EQ(numberer::AskNumber(rig.console, "Starting Line", 100), 5);
        expectShape(rig, 0, 7);
    }
    expectShape(rig, 3, 5);
    // The field editor's own cursor showed while a key was awaited.
    EXPECT_NE(rig.script->snapshotLog().find("shape 1-6"), std::string::npos);
}

TEST_F(CursorShape, RestoredWhenTheProgramEndsMidQuestion) {
    // Without an Enter the keys run out inside AskNumber, and the machine throws ProgramExit with
    // status 3. Unwinding destroys the session before the handler runs.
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
