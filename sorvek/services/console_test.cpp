/*
 * Drives the console on a scripted machine and checks printing, scrolling, colours, key input and
 * line editing by reading the screen back. Each test builds its own Rig: the key string feeds the
 * machine, the console acts on that machine, and the helpers read cells from its display or the
 * cursor from the console. Positions are 1-based in the tests and 0-based in the display. A Rig
 * carries its cursor, colours, pending scroll and unread keys from one call to the next, so the
 * order of statements within a test matters.
 */
#include "sorvek/services/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/script/script_backend.hpp"

namespace sorvek {
namespace {

// A console on the headless back end, with the screen read back as text.
struct Rig {
    explicit Rig(const std::string& keys = "")
        : machine(pc::ScriptBackend::fromText(keys)), console(machine) {}

    // The downcast relies on the constructor, which gives the machine a ScriptBackend and nothing
    // else.
    pc::ScriptBackend& backend() { return static_cast<pc::ScriptBackend&>(machine.backend()); }
    // Row r (1-based), trailing blanks cut.
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < machine.display().columns(); ++c)
            s += static_cast<char>(machine.display().cell(r - 1, c).ch);
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the result is the
        // empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    char at(int r, int c) const {
        return static_cast<char>(machine.display().cell(r - 1, c - 1).ch);
    }
    std::pair<int, int> cursor() const { return {console.cursorRow(), console.cursorColumn()}; }
    // Goes through setCursor, so a scroll still pending from earlier output is dropped first. With
    // empty text it just places the cursor, which is how the editor tests choose their start.
    void at(int r, int c, const Bytes& text) {
        console.setCursor(Int16(static_cast<std::int16_t>(r)), Int16(static_cast<std::int16_t>(c)));
        console.printText(text);
    }
    // Every row 1..25 labelled with its number, for checking scrolls.
    void labelRows() {
        for (int r = 1; r <= 25; ++r) {
            console.setCursor(Int16(static_cast<std::int16_t>(r)), Int16(1));
            console.printText("row" + std::to_string(r));
        }
    }

    // Must stay declared before console, which is constructed from it; members are initialised in
    // declaration order.
    pc::Machine machine;
    Console console;
};

using Cursor = std::pair<int, int>;

TEST(ConsolePrint, WrapCheckMovesAShortItemThatWouldNotFit) {
    Rig rig;
    // Five bytes from column 77 would end in column 81, so the whole item moves to row 11 instead
    // of being split.
    rig.at(10, 77, "ABCDE");
    EXPECT_EQ(rig.row(10), "");
    EXPECT_EQ(rig.row(11), "ABCDE");
    EXPECT_EQ(rig.cursor(), Cursor(11, 6));

    Rig fits;
    // From column 76 the last byte lands exactly in column 80. The item stays, and the cursor goes
    // on to the next row at once, because no scroll is needed for that above row 24.
    fits.at(10, 76, "ABCDE");
    EXPECT_EQ(fits.at(10, 76), 'A');
    EXPECT_EQ(fits.at(10, 80), 'E');
    EXPECT_EQ(fits.cursor(), Cursor(11, 1));
    // The row was filled exactly, so a line end leaves row 11 empty.
    fits.console.printLineEnd();
    EXPECT_EQ(fits.cursor(), Cursor(12, 1));
}

TEST(ConsolePrint, AStringWiderThanTheScreenWrapsWithoutALineEndFirst) {
    Rig rig;
    // At 100 bytes the item fits on no row, so it starts where the cursor is: columns 50 to 80
    // take the 31 a's and the 69 b's follow on row 11.
    const Bytes text = std::string(31, 'a') + std::string(69, 'b');
    rig.at(10, 50, text);
    EXPECT_EQ(rig.row(10), std::string(49, ' ') + std::string(31, 'a'));
    EXPECT_EQ(rig.row(11), std::string(69, 'b'));
    EXPECT_EQ(rig.cursor(), Cursor(11, 70));
}

TEST(ConsolePrint, FillingTheLastCellOfRow24DefersTheScroll) {
    Rig rig;
    rig.labelRows();
    rig.at(24, 79, "XY");
    // While the scroll is pending the cursor stays on the cell just filled, so the position alone
    // cannot tell this state from a cursor merely placed there.
    EXPECT_TRUE(rig.console.pendingWrap());
    EXPECT_EQ(rig.cursor(), Cursor(24, 80));
    EXPECT_EQ(rig.row(1), "row1");
    EXPECT_EQ(rig.at(24, 80), 'Y');

    // The next byte scrolls first; the item needs no line end of its own.
    rig.console.printText("Z!");
    EXPECT_FALSE(rig.console.pendingWrap());
    EXPECT_EQ(rig.row(1), "row2");
    EXPECT_EQ(rig.at(23, 80), 'Y');
    EXPECT_EQ(rig.row(24), "Z!");
    EXPECT_EQ(rig.row(25), "row25");
    EXPECT_EQ(rig.cursor(), Cursor(24, 3));

    // Not the last byte of the call: the scroll happens at once.
    Rig now;
    now.labelRows();
    // 81 bytes from column 1: the 80th fills the row and the 81st needs the next one, so the
    // scroll cannot wait for another call.
    now.at(24, 1, std::string(80, 'y') + "Z");
    EXPECT_FALSE(now.console.pendingWrap());
    EXPECT_EQ(now.row(1), "row2");
    EXPECT_EQ(now.row(23), std::string(80, 'y'));
    EXPECT_EQ(now.row(24), "Z");

    // A line end after the deferred scroll: the scroll, then the line end.
    Rig lineEnd;
    lineEnd.labelRows();
    lineEnd.at(24, 80, "Y");
    lineEnd.console.printLineEnd();
    // Two scrolls took place, so the top row shows the third label and the Y went from row 24 to
    // row 22.
    EXPECT_EQ(lineEnd.row(1), "row3");
    EXPECT_EQ(lineEnd.at(22, 80), 'Y');
    EXPECT_EQ(lineEnd.row(23), "");
    EXPECT_EQ(lineEnd.cursor(), Cursor(24, 1));
    EXPECT_EQ(lineEnd.row(25), "row25");

    // Moving the cursor drops the pending scroll.
    Rig moved;
    moved.labelRows();
    moved.at(24, 80, "Y");
    moved.at(5, 1, "x");
    EXPECT_EQ(moved.row(1), "row1");
}

// Only rows 1 to 24 scroll. Output that runs off row 25 scrolls that region and goes on in row 24,
// leaving row 25 as it was.
TEST(ConsolePrint, Row25NeverScrollsAndItsLastCellScrollsTheRegion) {
    Rig rig;
    rig.labelRows();
    rig.at(25, 1, std::string(80, '='));
    EXPECT_TRUE(rig.console.pendingWrap());
    EXPECT_EQ(rig.row(1), "row1");
    rig.console.printText("next");
    EXPECT_EQ(rig.row(1), "row2");
    EXPECT_EQ(rig.row(24), "next");
    EXPECT_EQ(rig.row(25), std::string(80, '='));

    Rig lineEnd;
    lineEnd.labelRows();
    lineEnd.at(25, 1, "abc");
    lineEnd.console.printLineEnd();
    EXPECT_EQ(lineEnd.cursor(), Cursor(24, 1));
    EXPECT_EQ(lineEnd.row(1), "row2");
    EXPECT_EQ(lineEnd.row(24), "");
    // The three bytes replaced "row" of the label "row25"; the line end neither cleared nor moved
    // the rest.
    EXPECT_EQ(lineEnd.row(25), "abc25");

    Rig wrap;
    wrap.labelRows();
    // The item would end in column 81, so the wrap check makes a line end first. From row 25 that
    // leads to row 24, and the label on row 25 survives.
    wrap.at(25, 77, "ABCDE");
    EXPECT_EQ(wrap.row(24), "ABCDE");
    EXPECT_EQ(wrap.row(25), "row25");
}

TEST(ConsolePrint, ControlCodesMoveTheCursorWithinTheirLimits) {
    struct Case {
        const char* name;
        int row, column;
        Bytes text;
        Cursor expected;
    };
    // Tab stops lie at columns 1, 9, 17 and so on, and a tab on a stop goes to the next one. Moves
    // never scroll: at the end of row 24 or 25 the cursor stays, and down does not pass from row
    // 24 to row 25, though up and left do leave row 25.
    const Case cases[] = {
        {"tab from 1", 5, 1, "\t", {5, 9}},
        {"tab from 5", 5, 5, "\t", {5, 9}},
        {"tab from 9", 5, 9, "\t", {5, 17}},
        {"tab from 80", 5, 80, "\t", {6, 1}},
        {"line feed", 5, 7, "\n", {6, 1}},
        {"carriage return", 5, 7, "\r", {6, 1}},
        {"home", 5, 7, "\x0B", {1, 1}},
        {"right", 5, 7, "\x1C", {5, 8}},
        {"right at row end", 5, 80, "\x1C", {6, 1}},
        {"right at end of row 24", 24, 80, "\x1C", {24, 80}},
        {"right on row 25", 25, 3, "\x1C", {25, 4}},
        {"right at end of row 25", 25, 80, "\x1C", {25, 80}},
        {"left", 5, 7, "\x1D", {5, 6}},
        {"left at row start", 5, 1, "\x1D", {4, 80}},
        {"left at home", 1, 1, "\x1D", {1, 1}},
        {"left from row 25", 25, 1, "\x1D", {24, 80}},
        {"up", 5, 7, "\x1E", {4, 7}},
        {"up on row 1", 1, 7, "\x1E", {1, 7}},
        {"up from row 25", 25, 7, "\x1E", {24, 7}},
        {"down", 5, 7, "\x1F", {6, 7}},
        {"down on row 24", 24, 7, "\x1F", {24, 7}},
        {"down on row 25", 25, 7, "\x1F", {25, 7}},
        {"bell", 5, 7, "\x07", {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.at(c.row, c.column, c.text);
        EXPECT_EQ(rig.cursor(), c.expected);
        // No code may leave a glyph behind; the blanks a tab writes are trimmed by row and so
        // pass.
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), "") << "row " << r;
        const pc::Display& d = rig.machine.display();
        // The display's own cursor has to follow the console's, here converted from 0-based.
        EXPECT_EQ(Cursor(d.cursorRow() + 1, d.cursorColumn() + 1), c.expected);
    }
}

TEST(ConsolePrint, ControlCodesInsideTextAndGlyphBytes) {
    Rig rig;
    // The explicit length covers all ten bytes. The carriage return and the line feed each start a
    // new row, while the last two bytes print as glyphs and advance the cursor to column 5.
    rig.at(3, 5, Bytes("ab\rcd\nef\b\x01", 10));
    EXPECT_EQ(rig.row(3), "    ab");
    EXPECT_EQ(rig.row(4), "cd");
    EXPECT_EQ(rig.row(5), "ef\b\x01");  // byte 8 is a glyph and does not step back
    EXPECT_EQ(rig.cursor(), Cursor(5, 5));
    EXPECT_EQ(rig.backend().tones(), 0);

    rig.console.printText(Bytes("\x07", 1));
    EXPECT_EQ(rig.backend().tones(), 1);

    rig.console.setTextColors(Int16(14), Int16(1));
    rig.at(6, 78, "\tX");  // tab blanks in the current attribute
    // Row 6, column 80: the tab from column 78 blanks up to the row's end. Foreground 14 and
    // background 1 make 0x1E.
    EXPECT_EQ(rig.machine.display().cell(5, 79).attr, 0x1E);
    EXPECT_EQ(rig.row(7), "X");
}

TEST(ConsolePrint, ClearScreenBlanksEveryRowInTheCurrentAttribute) {
    Rig rig;
    rig.labelRows();
    rig.console.setTextColors(Int16(0), Int16(7));
    // The form feed acts in the middle of an item, so z is printed at the new cursor position, row
    // 1 column 1, and not at row 10.
    rig.at(10, 10, "\x0Cz");
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(rig.row(r), "") << "row " << r;
    EXPECT_EQ(rig.row(1), "z");
    EXPECT_EQ(rig.machine.display().cell(24, 79).attr, 0x70);
    // Fills the last cell of row 24 to leave a scroll pending, which clearScreen must cancel.
    rig.at(24, 80, "p");
    rig.console.clearScreen();
    EXPECT_EQ(rig.row(24), "");
    EXPECT_EQ(rig.cursor(), Cursor(1, 1));
    EXPECT_FALSE(rig.console.pendingWrap());
}

TEST(ConsoleState, CursorAndColoursOutOfRangeRaiseError5AndChangeNothing) {
    Rig rig;
    rig.at(3, 4, "");
    for (auto [r, c] : {Cursor(0, 1), Cursor(26, 1), Cursor(1, 0), Cursor(1, 81), Cursor(-1, 5)}) {
        try {
            rig.console.setCursor(Int16(static_cast<std::int16_t>(r)),
                                  Int16(static_cast<std::int16_t>(c)));
            ADD_FAILURE() << r << "," << c;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), 5);
        }
        EXPECT_EQ(rig.cursor(), Cursor(3, 4));
    }

    struct Colours {
        std::uint8_t start;
        std::optional<Int16> fg, bg;
        int expected;  // -1: error 5
    };
    // An empty optional leaves its half of the attribute alone: 0x70 with foreground 3 and no
    // background gives 0x73.
    const std::optional<Int16> keep;
    // clang-format off
    const Colours cases[] = {
        {0x7E, Int16(14), Int16(1), 0x1E}, {0x07, Int16(28), Int16(0), 0x8C},
        {0x8C, Int16(7), Int16(0), 0x07},  {0x07, Int16(0), Int16(7), 0x70},
        {0x07, Int16(16), Int16(15), 0xF0}, {0x0E, keep, Int16(9), 0x1E},
        {0x70, Int16(3), keep, 0x73},      {0x9E, keep, Int16(2), 0xAE},
        {0x7E, Int16(32), Int16(0), -1},   {0x7E, Int16(7), Int16(16), -1},
        {0x7E, Int16(-1), Int16(0), -1},   {0x7E, Int16(7), Int16(-1), -1},
    };
    // clang-format on
    for (const Colours& c : cases) {
        rig.console.setAttribute(c.start);
        if (c.expected < 0) {
            EXPECT_THROW(rig.console.setTextColors(c.fg, c.bg), RuntimeError);
            EXPECT_EQ(rig.console.attribute(), c.start);
        } else {
            rig.console.setTextColors(c.fg, c.bg);
            EXPECT_EQ(rig.console.attribute(), c.expected);
        }
    }
}

TEST(ConsoleKeys, PollAndWaitOnOrdinaryAndExtendedKeys) {
    // The poll entries script how many polls come back empty before the next key, so the empty
    // result of the second pollKey is part of the script.
    Rig rig("{poll 0}{Left}{poll 1}a{Left}x{F1}{Enter}");
    EXPECT_EQ(rig.console.pollKey(), Bytes("\0K", 2));
    EXPECT_EQ(rig.console.pollKey(), "");
    EXPECT_EQ(rig.console.pollKey(), "a");
    EXPECT_EQ(rig.console.waitKeys(Int16(1)), Bytes("\0", 1));
    EXPECT_EQ(rig.console.waitKeys(Int16(0)), "");
    // waitKeys yields one byte for each key: F1 counts as a single 0, without the second byte that
    // pollKey gives for an extended key.
    EXPECT_EQ(rig.console.waitKeys(Int16(3)), Bytes("x\0\r", 3));
    EXPECT_THROW(rig.console.waitKeys(Int16(-1)), RuntimeError);

    Rig scan("{Left}");
    EXPECT_EQ(scan.console.readKey(), pc::extendedKey(pc::scan::Left));

    // A wait counts as a poll and leaves the key it found for the poll.
    Rig wait("{poll 1}b");
    EXPECT_FALSE(wait.console.waitForKey(3));
    EXPECT_TRUE(wait.console.waitForKey(3));
    EXPECT_TRUE(wait.console.waitForKey(3));
    EXPECT_EQ(wait.console.pollKey(), "b");
}

TEST(ConsoleKeys, BeepSoundsTheToneAndWaitsEightTicks) {
    Rig rig;
    rig.console.beep();
    EXPECT_EQ(rig.backend().tones(), 1);
    const pc::DateTime t = rig.machine.now();
    // Compares only seconds and hundredths, so it needs a new Rig whose clock starts on a whole
    // second.
    EXPECT_EQ(t.second, 0);
    // 8 ticks of 18.2 a second: 0.4396 s.
    EXPECT_GE(t.hundredths, 43);
    EXPECT_LE(t.hundredths, 44);
}

TEST(ConsoleEditor, EscErasesEverythingAndTheEditGoesOn) {
    Rig rig("0123456789{Esc}xy{Enter}");
    rig.at(2, 1, "");
    EXPECT_EQ(rig.console.inputLine(Bytes("Name: ")), "xy");
    EXPECT_EQ(rig.row(2), "Name: xy");
    EXPECT_EQ(rig.cursor(), Cursor(3, 1));

    Rig empty("{Enter}");
    EXPECT_EQ(empty.console.inputLine(), "");
    EXPECT_EQ(empty.cursor(), Cursor(2, 1));
}

TEST(ConsoleEditor, BackspaceAndLeftEraseTheLastByte) {
    // The typed text goes abc, ab, abd, ab, abe, then empty after three erases. The fourth finds
    // nothing to erase and must not eat into the prompt.
    Rig rig("abc{Backspace}d{Left}e{Backspace}{Backspace}{Backspace}{Backspace}f{Enter}");
    EXPECT_EQ(rig.console.inputLine(Bytes(">")), "f");
    EXPECT_EQ(rig.row(1), ">f");

    // From column 1 the erase steps back to the end of the row above.
    Rig wrapped("abc{Backspace}{Backspace}z{Enter}");
    wrapped.at(5, 79, "");
    EXPECT_EQ(wrapped.console.inputLine(), "az");
    EXPECT_EQ(wrapped.row(5), std::string(78, ' ') + "az");
    EXPECT_EQ(wrapped.row(6), "");

    // The cursor never goes before row 1 column 1.
    Rig home("q{x0B}{Backspace}{Backspace}{Enter}");
    home.at(3, 3, "");
    EXPECT_EQ(home.console.inputLine(), "");
    EXPECT_EQ(home.row(1), "");
    EXPECT_EQ(home.row(3), "  q");
}

TEST(ConsoleEditor, EchoedControlCodesActAndThe256thByteIsIgnored) {
    Rig rig("a{x0A}b{Enter}");
    EXPECT_EQ(rig.console.inputLine(), "a\nb");
    EXPECT_EQ(rig.row(1), "a");
    EXPECT_EQ(rig.row(2), "b");

    Rig full(std::string(256, 'x') + "{Enter}");
    EXPECT_EQ(full.console.inputLine(), std::string(255, 'x'));
    // 255 bytes fill three rows of 80 and 15 cells of the fourth.
    EXPECT_EQ(full.row(4), std::string(15, 'x'));
    EXPECT_EQ(full.cursor(), Cursor(5, 1));

    // The erase of a byte that filled the last cell of row 24.
    Rig bottom("xy{Backspace}{Enter}");
    bottom.at(24, 79, "");
    // The y left a scroll pending, and erasing it cancels that scroll. Only Enter scrolls, so the
    // x ends on row 23.
    EXPECT_EQ(bottom.console.inputLine(), "x");
    EXPECT_EQ(bottom.row(23), std::string(78, ' ') + "x");  // Enter's line end scrolled
    EXPECT_EQ(bottom.row(24), "");
}

TEST(ConsoleEditor, MaskedInputShowsAsterisksAndReturnsTheBytes) {
    Rig rig("ab{Backspace}c{Enter}");
    EXPECT_EQ(rig.console.inputLine(Bytes("Password: "), true), "ac");
    EXPECT_EQ(rig.row(1), "Password: **");
}

TEST(ConsoleEditor, PromptsSkipTheWrapCheckAndTheCursorShowsOnlyWhileEditing) {
    Rig rig("k{Enter}");
    rig.machine.display().setCursorVisible(false);
    rig.machine.display().setCursorShape(0, 7);
    // Eight bytes from column 75 would pass column 80; printText would move them to row 2 whole,
    // but a prompt is split after six.
    rig.at(1, 75, "");
    EXPECT_EQ(rig.console.inputLine(Bytes("ABCDEFGH")), "k");
    EXPECT_EQ(rig.row(1), std::string(74, ' ') + "ABCDEF");
    EXPECT_EQ(rig.row(2), "GHk");
    // The snapshot taken while waiting for the key shows the cursor.
    const std::string& log = rig.backend().snapshotLog();
    // Stops here when no snapshot was taken, since the check of the first line below would mean
    // nothing then.
    ASSERT_NE(log.find("--- screen"), std::string::npos);
    EXPECT_EQ(log.substr(0, log.find('\n')).find("hidden"), std::string::npos);
    EXPECT_FALSE(rig.machine.display().cursorVisible());
    EXPECT_EQ(rig.machine.display().cursorStart(), 0);
}

TEST(ConsoleEditor, InputNumberAlwaysAsksWithAQuestionMark) {
    Rig rig("12{Enter} 7{Enter}abc{Enter}");
    EXPECT_EQ(rig.console.inputNumber(), 12);
    EXPECT_EQ(rig.row(1), "? 12");
    EXPECT_EQ(rig.console.inputNumber(Bytes("Security level 1")), 7);
    // The first blank belongs to the question mark, the second was typed; the number is still read
    // as 7.
    EXPECT_EQ(rig.row(2), "Security level 1?  7");
    // Text that does not start with a number counts as 0 and is not asked for again.
    EXPECT_EQ(rig.console.inputNumber(), 0);
    EXPECT_EQ(rig.cursor(), Cursor(4, 1));
}

}  // namespace
}  // namespace sorvek
