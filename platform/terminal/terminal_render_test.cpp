#include "platform/terminal/terminal_render.hpp"

#include <gtest/gtest.h>

#include <string>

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
