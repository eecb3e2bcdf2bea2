#include "platform/terminal/terminal_render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/model/cp437.hpp"

namespace pc {
namespace {

std::string drawOnce(TerminalRenderer& r, const Display& d) {
    std::string out;
    r.draw(composeFrame(d, GraphicsStyle::braille), out);
    return out;
}

TEST(TerminalRenderer, FirstDrawSendsEveryCellWithCodePageGlyphs) {
    Display d;
    d.put(0, 0, 8, 7);
    d.put(0, 1, 201, 7);
    d.put(24, 79, 127, 7);
    TerminalRenderer r;
    const std::string out = drawOnce(r, d);
    EXPECT_EQ(out.rfind("\x1b[?25l\x1b[H\x1b[0;37;40m" + cp437Utf8(8) + cp437Utf8(201) + "  ", 0),
              0u)
        << out;
    EXPECT_EQ(cp437Utf8(8), "\u25D8");
    EXPECT_EQ(cp437Utf8(201), "\u2554");
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    // The last cell (127 as its glyph), then the cursor: home, underline, shown.
    EXPECT_TRUE(out.ends_with(" \u2302\x1b[H\x1b[3 q\x1b[?25h")) << out;
}

TEST(TerminalRenderer, LaterDrawsSendOnlyChangedCellsAndColourChanges) {
    Display d;
    TerminalRenderer r;
    drawOnce(r, d);
    EXPECT_EQ(drawOnce(r, d), "");  // nothing changed, nothing sent

    d.put(0, 0, 'A', 0x1E);  // yellow on blue
    EXPECT_EQ(drawOnce(r, d), "\x1b[?25l\x1b[93;44mA\x1b[H\x1b[?25h");

    // Two cells close together: one move, the cell between repainted.
    d.put(10, 40, 'x', 0x1E);
    d.put(10, 42, 'y', 0x1E);
    EXPECT_EQ(drawOnce(r, d), "\x1b[?25l\x1b[11;41Hx\x1b[37;40m \x1b[93;44my\x1b[H\x1b[?25h")
        << "repainting the gap keeps its own colours";

    // Far apart: two moves; the colour stays, so no SGR.
    d.put(3, 0, 'p', 0x1E);
    d.put(3, 70, 'q', 0x1E);
    EXPECT_EQ(drawOnce(r, d), "\x1b[?25l\x1b[4;1Hp\x1b[4;71Hq\x1b[H\x1b[?25h");
}

TEST(TerminalRenderer, BlinkAndBrightBackgroundsAndColourOrder) {
    Display d;
    TerminalRenderer r;
    drawOnce(r, d);
    d.put(0, 0, 'B', 0x9C);  // blink, light red on blue
    d.put(0, 1, 'c', 0x06);  // brown on black, no blink
    EXPECT_EQ(drawOnce(r, d), "\x1b[?25l\x1b[5;91;44mB\x1b[25;33;40mc\x1b[H\x1b[?25h");
    // PC colour order against ANSI order.
    const int fg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(sgrForeground(c), fg[c]) << c;
    EXPECT_EQ(sgrBackground(1), 44);
    EXPECT_EQ(sgrBackground(14), 103);
}

TEST(TerminalRenderer, CursorShapeVisibilityAndPosition) {
    Display d;
    TerminalRenderer r;
    drawOnce(r, d);
    d.setCursorShape(0, 7);
    d.setCursor(4, 9);
    EXPECT_EQ(drawOnce(r, d), "\x1b[5;10H\x1b[1 q");
    d.setCursorVisible(false);
    EXPECT_EQ(drawOnce(r, d), "\x1b[?25l");
    d.setCursorVisible(true);
    d.setCursorShape(6, 7);
    EXPECT_EQ(drawOnce(r, d), "\x1b[3 q\x1b[?25h");

    EXPECT_EQ(cursorShapeFor(0, 7), CursorShape::block);
    EXPECT_EQ(cursorShapeFor(3, 7), CursorShape::block);
    EXPECT_EQ(cursorShapeFor(4, 7), CursorShape::underline);
    EXPECT_EQ(cursorShapeFor(7, 0), CursorShape::block);  // wraps round the cell

    TerminalRenderer console(CursorControl::linuxConsole);
    EXPECT_EQ(console.cursorShapeSequence(CursorShape::block), "\x1b[?6c");
    EXPECT_EQ(console.cursorResetSequence(), "\x1b[?0c");
}

TEST(TerminalRenderer, SingleByteSetsUseTheLineDrawingSetAndStandIns) {
    Display d;
    TerminalRenderer ascii(CursorControl::decscusr, Charset::ascii);
    drawOnce(ascii, d);
    // A box corner and line, a blank, e acute: one switch into the
    // line-drawing set and one out, and the draw ends in ASCII.
    d.put(2, 0, 201, 7);
    d.put(2, 1, 205, 7);
    d.put(2, 2, 205, 7);
    d.put(2, 3, ' ', 7);
    d.put(2, 4, 130, 7);
    EXPECT_EQ(drawOnce(ascii, d), "\x1b[?25l\x1b[3;1H\x1b(0lqq\x1b(B e\x1b[H\x1b[?25h");
    d.put(3, 0, 179, 7);
    EXPECT_EQ(drawOnce(ascii, d), "\x1b[?25l\x1b[4;1H\x1b(0x\x1b(B\x1b[H\x1b[?25h");

    Display l;
    TerminalRenderer latin1(CursorControl::decscusr, Charset::latin1);
    drawOnce(latin1, l);
    l.put(0, 0, 130, 7);
    l.put(0, 1, 171, 7);  // one half
    l.put(0, 2, 1, 7);    // smiling face
    EXPECT_EQ(drawOnce(latin1, l), "\x1b[?25l\xE9\xBDo\x1b[H\x1b[?25h");
}

TEST(TerminalRenderer, PixelScreensShowNoCursorTheTextScreenDoes) {
    Display d;
    d.setMode(1);
    TerminalRenderer r;
    EXPECT_EQ(drawOnce(r, d).find("\x1b[?25h"), std::string::npos);
    EXPECT_FALSE(composeFrame(d, GraphicsStyle::braille).cursorVisible);
    EXPECT_FALSE(composeFrame(d, GraphicsStyle::halfblock).cursorVisible);
    d.setMode(0);
    EXPECT_TRUE(drawOnce(r, d).ends_with("\x1b[?25h"));
}

TEST(TerminalRenderer, ClippedAndInvalidatedDraws) {
    Display d;
    d.put(0, 75, 'z', 7);
    TerminalRenderer r;
    std::string out;
    r.draw(composeFrame(d, GraphicsStyle::braille), out, 70, 20);
    EXPECT_EQ(out.find('z'), std::string::npos);
    EXPECT_EQ(out.find("\x1b[21;"), std::string::npos);
    // The clipped cells count as not drawn: the full size draws them.
    out.clear();
    r.draw(composeFrame(d, GraphicsStyle::braille), out);
    EXPECT_NE(out.find("\x1b[1;71H"), std::string::npos) << out;
    EXPECT_NE(out.find('z'), std::string::npos);

    r.invalidate();
    EXPECT_GT(drawOnce(r, d).size(), 2000u);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// The characters of an 80 x 25 terminal after these bytes: cursor moves
// and printable ASCII; colours, modes and images skipped.
class CellGrid {
public:
    CellGrid() : cells_(25, std::string(80, ' ')) {}
    void read(const std::string& b) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i] == '\x1b' && i + 1 < b.size() && (b[i + 1] == 'P' || b[i + 1] == '_')) {
                i = b.find("\x1b\\", i + 2) + 1;
            } else if (b[i] == '\x1b' && i + 1 < b.size() && b[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < b.size() && !(b[end] >= 0x40 && b[end] <= 0x7e)) ++end;
                const std::string params = b.substr(i + 2, end - i - 2);
                if (b[end] == 'H') {
                    row_ = column_ = 0;
                    std::sscanf(params.c_str(), "%d;%d", &row_, &column_);
                    row_ = std::max(row_ - 1, 0);
                    column_ = std::max(column_ - 1, 0);
                } else if (b[end] == 'J') {
                    cells_.assign(25, std::string(80, ' '));
                }
                i = end;
            } else if (b[i] >= 0x20 && b[i] < 0x7f) {
                cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = b[i];
                if (column_ < 79) ++column_;
            }
        }
    }
    const std::string& row(int r) const { return cells_[static_cast<std::size_t>(r)]; }

private:
    std::vector<std::string> cells_;
    int row_ = 0, column_ = 0;
};

TEST(ImageScreens, NothingOfTheScreenBeforeStaysAndTheCursorStaysHidden) {
    struct Case {
        GraphicsStyle style;
        const char* image;  // how an image starts
    };
    for (const Case c :
         {Case{GraphicsStyle::sixel, "\x1bP9;1;0q"}, Case{GraphicsStyle::kitty, "\x1b_Ga=T,i=1"}}) {
        const bool kitty = c.style == GraphicsStyle::kitty;
        TerminalRenderer renderer;
        ImagePainter painter(c.style);
        Display d;
        for (const char ch : std::string("Fontstring: abc")) d.put(0, 0, ch, 7);
        std::string out;
        renderer.draw(composeFrame(d, c.style), out);
        CellGrid grid;
        grid.read(out);

        // The first image: the screen cleared before it, black.
        ASSERT_TRUE(d.setMode(1));
        const char* label = "Plaintext characters:";
        for (int i = 0; label[i]; ++i) d.put(20, i, static_cast<std::uint8_t>(label[i]), 3);
        const ImageLayout l = layoutImage(d.geometry(), 9, 18, 80, 25);
        out.clear();
        drawImageScreen(d, l, painter, renderer, out);
        const auto cleared = out.find("\x1b[0;40m\x1b[H\x1b[2J");
        ASSERT_NE(cleared, std::string::npos) << kitty;
        EXPECT_LT(cleared, out.find(c.image)) << kitty;
        grid.read(out);
        EXPECT_EQ(grid.row(0).find("Fontstring"), std::string::npos) << grid.row(0);
        ASSERT_EQ(grid.row(20).find("Plaintext"), 4u) << grid.row(20);
        // After the image the cursor is hidden again: mlterm shows it after
        // every sixel image.
        EXPECT_GT(out.rfind("\x1b[?25l"), out.rfind(c.image)) << kitty;

        // A change of the image only, then the text goes: where the image
        // shows under the text its cells are blanked.
        d.setPixel(10, 10, 3);
        out.clear();
        drawImageScreen(d, l, painter, renderer, out);
        grid.read(out);
        EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << kitty;
        EXPECT_GT(out.rfind("\x1b[?25l"), out.rfind(kitty ? "\x1b_G" : "\x1bP")) << kitty;
        d.clear(0);
        out.clear();
        drawImageScreen(d, l, painter, renderer, out);
        grid.read(out);
        EXPECT_EQ(grid.row(20).find("Plaintext"), kitty ? std::string::npos : 4u)
            << kitty << ": " << grid.row(20);
    }
}

}  // namespace
}  // namespace pc
