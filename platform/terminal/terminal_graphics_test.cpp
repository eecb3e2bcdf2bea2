#include "platform/terminal/terminal_graphics.hpp"
#include "platform/terminal/terminal_render.hpp"

#include <gtest/gtest.h>

#include "platform/raster/palette.hpp"

namespace pc {
namespace {

TermFrame frameOf(const Display& d, GraphicsStyle style = GraphicsStyle::braille,
                  int availableRows = 25) {
    return composeFrame(d, style, availableRows);
}

TEST(BrailleScreen, SinglePointsSurviveTheScaling) {
    struct Case {
        int mode, x, y, row, column;
        char32_t glyph;
    };
    // clang-format off
    const Case cases[] = {
        {1, 0, 0, 0, 0, U'\u2801'},          // top left dot
        {1, 101, 51, 6, 25, U'\u2802'},      // 2:1 both ways
        {1, 319, 199, 24, 79, U'\u2880'},    // bottom right dot
        {2, 639, 199, 24, 79, U'\u2880'},    // 4:1 across
        {2, 4, 0, 0, 0, U'\u2808'},          // second dot column
        {9, 0, 349, 24, 0, U'\u2840'},       // 14-line rows
        {9, 0, 3, 0, 0, U'\u2802'},
        {12, 639, 399, 24, 79, U'\u2880'},
    };
    // clang-format on
    for (const auto& c : cases) {
        Display d;
        ASSERT_TRUE(d.setMode(c.mode));
        d.setPixel(c.x, c.y, 1);
        const TermFrame f = frameOf(d);
        ASSERT_EQ(f.columns, 80);
        ASSERT_EQ(f.rows, 25);
        int lit = 0;
        for (const auto& cell : f.cells) lit += cell.ch != U' ';
        EXPECT_EQ(lit, 1) << "screen " << c.mode << " point " << c.x << "," << c.y;
        EXPECT_EQ(f.at(c.row, c.column).ch, c.glyph)
            << "screen " << c.mode << " point " << c.x << "," << c.y;
    }
}

TEST(BrailleScreen, FullCellAndColours) {
    Display d;
    ASSERT_TRUE(d.setMode(1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) d.setPixel(x, y, x == 0 ? 3 : 1);
    const TermFrame f = frameOf(d);
    EXPECT_EQ(f.at(0, 0).ch, U'\u28FF');
    EXPECT_EQ(f.at(0, 0).fg, 11);  // colour 1 is the most frequent: light cyan
    EXPECT_EQ(brailleOf(0xFF), U'\u28FF');
    EXPECT_EQ(pixelColour(d.geometry(), 3), 15);
    EXPECT_EQ(pixelColour(*screenGeometry(8), 6), 6);
}

TEST(BrailleScreen, TallScreensUseMoreRowsWhenTheTerminalHasThem) {
    Display d;
    ASSERT_TRUE(d.setMode(12));
    d.setPixel(0, 479, 1);
    const TermFrame tall = frameOf(d, GraphicsStyle::braille, 40);
    EXPECT_EQ(tall.rows, 30);
    EXPECT_EQ(tall.at(29, 0).ch, U'\u2840');
    const TermFrame cut = frameOf(d, GraphicsStyle::braille, 25);
    EXPECT_EQ(cut.rows, 25);
}

TEST(BrailleScreen, TextIsLaidOverThePixels) {
    Display d;
    ASSERT_TRUE(d.setMode(1));  // 40 columns: two terminal columns per cell
    for (int x = 0; x < 320; ++x) d.setPixel(x, 20, 2);  // row 2 of the text grid
    const char* text = "Hi yo";
    for (int i = 0; text[i]; ++i) d.put(2, 3 + i, static_cast<std::uint8_t>(text[i]), 3);
    d.put(2, 20, 201, 3);
    const TermFrame f = frameOf(d);
    // The run starts at its own place and is drawn packed.
    std::u32string row;
    for (int c = 6; c < 11; ++c) row += f.at(2, c).ch;
    EXPECT_EQ(row, U"Hi yo");
    EXPECT_EQ(f.at(2, 6).fg, 15);
    // The rest of its area: the pixels there were cleared by the text.
    EXPECT_EQ(f.at(2, 11).ch, U' ');
    EXPECT_EQ(f.at(2, 40).ch, U'\u2554');
    // Pixels outside text cells still show.
    EXPECT_NE(f.at(2, 0).ch, U' ');
    EXPECT_NE(f.at(2, 30).ch, U' ');

    // A label and the number printed after it stay one line; a wider gap
    // starts a run of its own at its own place. The cursor follows the text.
    d.clear(7);
    const char* label = "Pairs:   15";  // three blanks between
    for (int i = 0; label[i]; ++i) d.put(17, i, static_cast<std::uint8_t>(label[i]), 3);
    d.put(17, 20, 'x', 3);
    d.setCursor(17, 12);  // after the blank that follows the text
    const TermFrame g = frameOf(d);
    std::u32string line;
    for (int c = 0; c < 12; ++c) line += g.at(17, c).ch;
    EXPECT_EQ(line, U"Pairs:   15 ");
    EXPECT_EQ(g.at(17, 40).ch, U'x');
    EXPECT_EQ(g.cursorColumn, 12);
    // A number's blank sign position at the start of a row stays one blank.
    d.clear(7);
    const char* number = " 15 chrs";
    for (int i = 0; number[i]; ++i) d.put(5, i, static_cast<std::uint8_t>(number[i]), 3);
    EXPECT_EQ(frameOf(d).at(5, 1).ch, U'1');

    ASSERT_TRUE(d.setMode(2));  // 80 columns: one to one
    d.put(0, 5, 'Q', 1);
    EXPECT_EQ(frameOf(d).at(0, 5).ch, U'Q');
}

TEST(HalfBlockScreen, HalvesAndColours) {
    Display d;
    ASSERT_TRUE(d.setMode(7));  // 320 x 200, 16 colours
    d.setPixel(0, 0, 4);        // upper half of cell (0, 0)
    d.setPixel(4, 7, 2);        // lower half of cell (0, 1)
    d.setPixel(8, 0, 1);        // cell (0, 2): both halves, two colours
    d.setPixel(8, 4, 14);
    d.setPixel(12, 1, 5);  // cell (0, 3): both halves, one colour
    d.setPixel(12, 6, 5);
    const TermFrame f = frameOf(d, GraphicsStyle::halfblock);
    EXPECT_EQ(f.at(0, 0).ch, U'\u2580');
    EXPECT_EQ(f.at(0, 0).fg, 4);
    EXPECT_EQ(f.at(0, 1).ch, U'\u2584');
    EXPECT_EQ(f.at(0, 1).fg, 2);
    EXPECT_EQ(f.at(0, 2).ch, U'\u2580');
    EXPECT_EQ(f.at(0, 2).fg, 1);
    EXPECT_EQ(f.at(0, 2).bg, 14);
    EXPECT_EQ(f.at(0, 3).ch, U'\u2588');
    EXPECT_EQ(f.at(0, 4).ch, U' ');
}

}  // namespace
}  // namespace pc
