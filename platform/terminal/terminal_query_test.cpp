#include "platform/terminal/terminal_query.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

struct Filtered {
    std::string keys;
    TerminalAnswers answers;
};

// Feeds the pieces one read after another, then lets the time run out.
Filtered filter(const std::vector<std::string>& pieces) {
    ReplyFilter f;
    Filtered r;
    for (const std::string& p : pieces) r.keys += f.feed(p);
    r.keys += f.release();
    r.answers = f.answers();
    return r;
}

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

TEST(ChooseGraphics, ReportedImagesWithAKnownCellSizeElseBraille) {
    TerminalAnswers sixel;
    sixel.attributes = sixel.sixel = true;
    sixel.cellWidth = 12;
    sixel.cellHeight = 24;
    TerminalAnswers kitty;
    kitty.attributes = kitty.kitty = true;
    kitty.windowWidth = 800;
    kitty.windowHeight = 500;
    TerminalAnswers both = sixel;
    both.kitty = true;
    TerminalAnswers unsized = sixel;
    unsized.cellWidth = unsized.cellHeight = 0;
    TerminalAnswers fewColours = sixel;
    fewColours.colourRegisters = 4;
    TerminalAnswers xtermGeometry = unsized;  // xterm: the window for the largest image
    xtermGeometry.sixelWidth = 480;
    xtermGeometry.sixelHeight = 325;
    const TerminalAnswers nothing;
    TerminalPlace plain, tmux, kernelPixels;
    tmux.multiplexer = true;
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

}  // namespace
}  // namespace pc
