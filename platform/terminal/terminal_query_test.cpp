/*
 * Runs canned terminal byte streams through a ReplyFilter and checks both results: the bytes left
 * over as keys and the answers gathered from the rest. Answers, parsed from such a stream or
 * filled in by hand, then go into chooseGraphics with a TerminalPlace, and the style, cell size
 * and note that come back are compared. All but one of the tests walk a table whose rows carry a
 * label, printed when an EXPECT fails, and the loop goes on to the next row. Every place used
 * keeps the default 80 columns and 25 rows, so the expected cell sizes follow from dividing by
 * those.
 */
#include "platform/terminal/terminal_query.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

// keys joins what feed passed on at once with what release gave back at the end, so a test cannot
// tell the two apart.
struct Filtered {
    std::string keys;
    TerminalAnswers answers;
};

// Feeds the pieces one read after another, then lets the time run out.
Filtered filter(const std::vector<std::string>& pieces) {
    ReplyFilter f;
    Filtered r;
    // One filter takes all the pieces, because a sequence cut between two reads lives on in its
    // held bytes.
    for (const std::string& p : pieces) r.keys += f.feed(p);
    // Has to follow the last feed: a lone ESC or an unfinished ESC [1; is still held then and
    // comes out here as keys, while a held ESC [?62; is discarded.
    r.keys += f.release();
    // answers() refers into the local filter, so the result needs its own copy to outlive f.
    r.answers = f.answers();
    return r;
}

// Two rows lean on details of takeCsi. The search for 4 starts at the second number, so ESC [?4c
// sets attributes but not sixel. In the endless answer held_ stops growing at 64 bytes and its
// third byte becomes '!', which makes takeCsi ignore it: the final c is swallowed, attributes
// stays false, and the x after it is a key again.
TEST(ReplyFilter, AnswersAreTakenOutWhereverTheyComeAndKeysPassOn) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string keys;
        bool attributes, sixel, kitty;
    };
    // clang-format off
    const Case cases[] = {
        {"attributes with sixel", {"\x1b[?63;1;2;4;6c"}, "", true, true, false},
        {"attributes without", {"\x1b[?62;22c"}, "", true, false, false},
        {"a 4 that is the first number is no sixel", {"\x1b[?4c"}, "", true, false, false},
        {"kitty", {"\x1b_Gi=31;OK\x1b\\"}, "", false, false, true},
        {"kitty ended by BEL", {"\x1b_Gi=31;OK\a"}, "", false, false, true},
        {"kitty refusing", {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\"}, "", false, false, false},
        {"keys round answers", {"a\x1b[?62;4c", "b\x1b[A", "\x1b_Gi=31;OK\x1b\\c"},
         "a" "b\x1b[A" "c", true, true, true},
        {"cut in every place", {"\x1b", "[", "?6", "2;", "4", "c", "\x1b", "_", "G", "i=31;O", "K\x1b", "\\"},
         "", true, true, true},
        {"keys that start alike", {"\x1b[1;5C\x1b[200~x\x1b[201~\x1b[15~"},
         "\x1b[1;5C\x1b[200~x\x1b[201~\x1b[15~", false, false, false},
        {"a lone ESC", {"\x1b"}, "\x1b", false, false, false},
        {"ESC ESC", {"\x1b\x1b"}, "\x1b\x1b", false, false, false},
        {"Alt and underscore", {"\x1b_x"}, "\x1b_x", false, false, false},
        {"a key cut off", {"\x1b[1;"}, "\x1b[1;", false, false, false},
        {"an answer cut off is dropped", {"\x1b[?62;"}, "", false, false, false},
        {"a kitty answer cut off is dropped", {"\x1b_Gi=31;O"}, "", false, false, false},
        {"an answer broken by ESC", {"\x1b[?6\x1b[A"}, "\x1b[A", false, false, false},
        {"an endless answer", {"\x1b[?" + std::string(200, '1') + "cx"}, "x", false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Filtered r = filter(c.pieces);
        EXPECT_EQ(r.keys, c.keys) << c.what;
        EXPECT_EQ(r.answers.attributes, c.attributes) << c.what;
        EXPECT_EQ(r.answers.sixel, c.sixel) << c.what;
        EXPECT_EQ(r.answers.kitty, c.kitty) << c.what;
    }
}

TEST(ReplyFilter, SizesAndRegisters) {
    // The sixel geometry gives width before height (960;600), but the t answers give height first:
    // 6;24;12 is a cell 12 wide and 24 high.
    const Filtered r = filter({"\x1b[?1;0;256S\x1b[?2;0;960;600S\x1b[6;24;12t\x1b[4;600;960t"});
    EXPECT_EQ(r.keys, "");
    EXPECT_EQ(r.answers.colourRegisters, 256);
    EXPECT_EQ(r.answers.sixelWidth, 960);
    EXPECT_EQ(r.answers.sixelHeight, 600);
    EXPECT_EQ(r.answers.cellWidth, 12);
    EXPECT_EQ(r.answers.cellHeight, 24);
    EXPECT_EQ(r.answers.windowWidth, 960);
    EXPECT_EQ(r.answers.windowHeight, 600);
    // A failed query (status 3) reports nothing.
    EXPECT_EQ(filter({"\x1b[?2;3;0S"}).answers.sixelWidth, 0);
}

// In the row broken by a key, the ESC is first kept as a possible end of the version. The [ after
// it shows otherwise, so the version is dropped and the ESC starts afresh, which lets the whole
// arrow key through.
TEST(ReplyFilter, WhatTheTerminalIsAndTmuxOrScreenWhateverTheEnvironmentSays) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string keys;
        // -1 is the untouched default: no secondary device attributes came.
        int kind;
        std::string version;
        bool multiplexer;
    };
    // clang-format off
    const Case cases[] = {
        {"xterm", {"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c"}, "", 41, "XTerm(379)", false},
        {"tmux", {"\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c"}, "", 84, "tmux 3.3a", true},
        {"tmux by its kind only", {"\x1b[>84;0;0c"}, "", 84, "", true},
        {"tmux by its version only", {"\x1bP>|tmux 3.2\x1b\\"}, "", -1, "tmux 3.2", true},
        {"screen", {"\x1b[>83;40700;0c"}, "", 83, "", true},
        {"cut across reads", {"\x1bP", ">", "|tmux", " 3.3a\x1b", "\\\x1b[>", "84;0;0c"},
         "", 84, "tmux 3.3a", true},
        {"Alt-P is a key", {"\x1bPx"}, "\x1bPx", -1, "", false},
        {"Alt-P alone", {"\x1bP"}, "\x1bP", -1, "", false},
        {"a version cut off is dropped", {"\x1bP>|tmu"}, "", -1, "", false},
        {"a version broken by a key", {"\x1bP>|tmux\x1b[A"}, "\x1b[A", -1, "", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Filtered r = filter(c.pieces);
        EXPECT_EQ(r.keys, c.keys) << c.what;
        EXPECT_EQ(r.answers.terminalKind, c.kind) << c.what;
        EXPECT_EQ(r.answers.version, c.version) << c.what;
        EXPECT_EQ(r.answers.multiplexer(), c.multiplexer) << c.what;
    }
    // A terminal that says it is tmux gets no kitty images, even where it
    // answered the kitty query.
    ReplyFilter f;
    // The attributes hold no 4 and the cell size is known, so kitty would be chosen if the kind 84
    // did not rule it out; the place itself does not claim a multiplexer.
    f.feed("\x1b[>84;0;0c\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c");
    EXPECT_EQ(chooseGraphics({}, f.answers(), TerminalPlace{}).style, GraphicsStyle::braille);
}

TEST(ChooseGraphics, ReportedImagesWithAKnownCellSizeElseBraille) {
    TerminalAnswers sixel;
    sixel.attributes = sixel.sixel = true;
    sixel.cellWidth = 12;
    sixel.cellHeight = 24;
    sixel.cellSizeAnswered = true;
    TerminalAnswers kitty;
    kitty.attributes = kitty.kitty = true;
    // No cell size is answered here, so it comes from the text area: 800 / 80 = 10 and 500 / 25 =
    // 20.
    kitty.windowWidth = 800;
    kitty.windowHeight = 500;
    TerminalAnswers both = sixel;
    both.kitty = true;
    TerminalAnswers unsized = sixel;
    unsized.cellWidth = unsized.cellHeight = 0;
    // Must be cleared along with the sizes: left true, 0 x 0 would count as the terminal's answer
    // and stop the search for another source.
    unsized.cellSizeAnswered = false;
    TerminalAnswers fewColours = sixel;
    // Below the 16 that sixel needs; 0 would pass, as it means not reported.
    fewColours.colourRegisters = 4;
    TerminalAnswers xtermGeometry = unsized;  // xterm: the window for the largest image
    // 480 / 80 = 6 and 325 / 25 = 13 give the expected cell.
    xtermGeometry.sixelWidth = 480;
    xtermGeometry.sixelHeight = 325;
    const TerminalAnswers nothing;
    TerminalPlace plain, tmux, kernelPixels;
    tmux.multiplexer = true;
    // 720 / 80 = 9 and 450 / 25 = 18, used when the terminal gave neither a cell nor a text area
    // size.
    kernelPixels.pixelWidth = 720;
    kernelPixels.pixelHeight = 450;
    using S = GraphicsStyle;
    struct Case {
        const char* what;
        std::optional<S> forced;
        TerminalAnswers answers;
        TerminalPlace place;
        S style;
        int cellWidth, cellHeight;
        bool note;
    };
    // The last two rows both expect 10 x 20 but get there differently: the first divides the text
    // area and has a note for the missing sixel report, the second falls back on the assumed size.
    const Case cases[] = {
        {"sixel", {}, sixel, plain, S::sixel, 12, 24, false},
        {"kitty, cells from the window", {}, kitty, plain, S::kitty, 10, 20, false},
        {"both: sixel", {}, both, plain, S::sixel, 12, 24, false},
        {"nothing", {}, nothing, plain, S::braille, 0, 0, false},
        {"no cell size", {}, unsized, plain, S::braille, 0, 0, false},
        {"cells from the kernel", {}, unsized, kernelPixels, S::sixel, 9, 18, false},
        {"cells from the sixel geometry", {}, xtermGeometry, plain, S::sixel, 6, 13, false},
        {"too few colour registers", {}, fewColours, plain, S::braille, 0, 0, false},
        {"kitty inside tmux", {}, kitty, tmux, S::braille, 0, 0, false},
        {"sixel that tmux passes", {}, sixel, tmux, S::sixel, 12, 24, false},
        {"forced braille", S::braille, sixel, plain, S::braille, 0, 0, false},
        {"forced halfblock", S::halfblock, nothing, plain, S::halfblock, 0, 0, false},
        {"forced sixel, reported", S::sixel, sixel, plain, S::sixel, 12, 24, false},
        {"forced sixel, not reported", S::sixel, kitty, plain, S::sixel, 10, 20, true},
        {"forced kitty, nothing known", S::kitty, nothing, plain, S::kitty, 10, 20, true},
    };
    for (const Case& c : cases) {
        const GraphicsChoice g = chooseGraphics(c.forced, c.answers, c.place);
        EXPECT_EQ(g.style, c.style) << c.what;
        EXPECT_EQ(g.cellWidth, c.cellWidth) << c.what;
        EXPECT_EQ(g.cellHeight, c.cellHeight) << c.what;
        EXPECT_EQ(!g.note.empty(), c.note) << c.what << ": " << g.note;
    }
}

TEST(ChooseGraphics, CellSizesNoTerminalHasGiveBrailleWithANote) {
    TerminalPlace plain, kernelPixels;
    kernelPixels.pixelWidth = 720;
    kernelPixels.pixelHeight = 450;
    using S = GraphicsStyle;
    struct Case {
        const char* what;
        std::string answer;  // after the sixel attributes
        TerminalPlace place;
        std::optional<S> forced;
        S style;
        int cellWidth, cellHeight;
        const char* note;  // a part of it; "" none
    };
    // The first source that gives a size decides, even a bad one: "0 wide" ends in braille
    // although the kernel's pixels would yield 9 x 18. The window check allows equality, so 9 * 80
    // = 720 fits, while 20 * 80 = 1600 does not. The huge text area is divided first, 2147483647 /
    // 80 = 26843545, and then found out of range.
    const Case cases[] = {
        {"1 x 1", "\x1b[6;1;1t", plain, {}, S::sixel, 1, 1, ""},
        {"the largest", "\x1b[6;128;64t", plain, {}, S::sixel, 64, 128, ""},
        {"0 x 0", "\x1b[6;0;0t", plain, {}, S::braille, 0, 0, "cells of 0 x 0 pixels"},
        {"0 wide", "\x1b[6;20;0t", kernelPixels, {}, S::braille, 0, 0, "cells of 0 x 20"},
        {"400 x 400", "\x1b[6;400;400t", plain, {}, S::braille, 0, 0, "cells of 400 x 400"},
        {"one side too large", "\x1b[6;20;65t", plain, {}, S::braille, 0, 0, "65 x 20"},
        {"99999", "\x1b[6;99999;99999t", plain, {}, S::braille, 0, 0, "99999 x 99999"},
        {"2^31 - 1",
         "\x1b[6;2147483647;2147483647t",
         plain,
         {},
         S::braille,
         0,
         0,
         "2147483647 x 2147483647"},
        {"the text area 2^31 - 1",
         "\x1b[4;2147483647;2147483647t",
         plain,
         {},
         S::braille,
         0,
         0,
         "cells of 26843545 x 85899345"},
        {"larger than the kernel's window",
         "\x1b[6;40;20t",
         kernelPixels,
         {},
         S::braille,
         0,
         0,
         "larger than its window of 720 x 450"},
        {"as the kernel's window", "\x1b[6;18;9t", kernelPixels, {}, S::sixel, 9, 18, ""},
        {"forced: the guess", "\x1b[6;99999;99999t", plain, S::sixel, S::sixel, 10, 20,
         "99999 x 99999 pixels, not within 1 x 1 to 64 x 128 (10 x 20 pixels assumed)"},
    };
    for (const Case& c : cases) {
        ReplyFilter f;
        // The 4 reports sixel in every row, so the size alone decides between sixel and braille;
        // without a reported protocol the unforced braille rows would carry no note either.
        EXPECT_EQ(f.feed("\x1b[?63;4c" + c.answer), "") << c.what;
        const GraphicsChoice g = chooseGraphics(c.forced, f.answers(), c.place);
        EXPECT_EQ(g.style, c.style) << c.what;
        EXPECT_EQ(g.cellWidth, c.cellWidth) << c.what;
        EXPECT_EQ(g.cellHeight, c.cellHeight) << c.what;
        // An empty string is tested apart because find("") matches any note and would prove
        // nothing.
        if (*c.note) {
            EXPECT_NE(g.note.find(c.note), std::string::npos) << c.what << ": " << g.note;
        } else {
            EXPECT_EQ(g.note, "") << c.what;
        }
    }
}

}  // namespace
}  // namespace pc
