/*
 * Checks the layout of pixel screens on terminal cells, the images sent for them and the text laid
 * over them. For the images, a Display is drawn on, ImagePainter turns it into bytes, readInto()
 * feeds these to an ImageModel, and the model's pixels are compared with colours worked out afresh
 * from the Display. The model is kept from one paint to the next, so an update that leaves out a
 * changed pixel is seen as a stale colour. The text tests need no bytes: they look at the
 * TermFrame that composeImageText() fills.
 */
#include "platform/terminal/terminal_image.hpp"

#include <gtest/gtest.h>

#include "platform/raster/palette.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/terminal/terminal_image_model.hpp"

namespace pc {
namespace {

TEST(ImageLayout, WholeFactorsWhereTheyFitCentredOtherwise) {
    struct Case {
        int mode, cellWidth, cellHeight;
        int scaleX, scaleY, left, top, shownWidth, shownHeight;
    };
    // clang-format off
    const Case cases[] = {
        {1, 12, 24, 3, 3, 0, 0, 960, 600},     // fills the cells exactly
        {2, 12, 24, 1, 3, 160, 0, 640, 600},   // 640 across: once, centred
        {1, 10, 20, 2, 2, 80, 50, 640, 400},   // 800 x 500: twice, centred both ways
        {2, 6, 13, 0, 1, 0, 62, 480, 200},     // too narrow: scaled down across
        {9, 9, 18, 1, 1, 40, 50, 640, 350},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The borders are half of what is left over, rounded down: 25 rows of 13 pixels are 325, a
        // screen of 200 leaves 125, and top is 62.
        const auto l = layoutImage(*screenGeometry(c.mode), c.cellWidth, c.cellHeight, 80, 25);
        EXPECT_EQ(l.width, 80 * c.cellWidth);
        EXPECT_EQ(l.height, 25 * c.cellHeight);
        EXPECT_EQ(l.scaleX, c.scaleX) << c.mode << " " << c.cellWidth;
        EXPECT_EQ(l.scaleY, c.scaleY) << c.mode << " " << c.cellWidth;
        EXPECT_EQ(l.left, c.left) << c.mode << " " << c.cellWidth;
        EXPECT_EQ(l.top, c.top) << c.mode << " " << c.cellWidth;
        EXPECT_EQ(l.shownWidth, c.shownWidth);
        EXPECT_EQ(l.shownHeight, c.shownHeight);
    }
}

// The colour a sixel terminal shows for a PC colour: given in per cent.
std::uint32_t shown(GraphicsStyle style, int pc) {
    auto v = pcRgb(pc);
    std::uint32_t out = 0;
    for (const auto c : v) {
        int x = c;
        // To whole per cent and back, with the rounding of the model's sixel reader: 170 becomes
        // 67 %, then 171. Comparing with the exact 170 would fail on every such colour. Kitty
        // carries the bytes unchanged.
        if (style == GraphicsStyle::sixel) x = ((c * 100 + 127) / 255 * 255 + 50) / 100;
        // The first component ends up highest, the order in which the model packs its pixels.
        out = out << 8 | static_cast<std::uint32_t>(x);
    }
    return out;
}

// Reads what the painter sent into the model; only image sequences, the
// cursor sent home and the sixel image mode may be there.
void readInto(ImageModel& model, const std::string& out) {
    // Each turn moves i on or fails an assertion. A failed ASSERT leaves only this helper, so the
    // calling test still goes on to compare the pixels.
    for (std::size_t i = 0; i < out.size();) {
        if (out.compare(i, 3, "\x1b[H") == 0) {
            i += 3;
        } else if (out.compare(i, 6, "\x1b[?80h") == 0) {
            i += 6;
        } else {
            ASSERT_EQ(out[i], '\x1b') << "at " << i;
            const auto bad = model.read(out, i);
            ASSERT_FALSE(bad) << *bad;
        }
    }
}

// Every pixel of the image is its point of the screen, in its colour, and
// black round the screen.
void expectShows(const ImageModel& model, const Display& d, const ImageLayout& l,
                 GraphicsStyle style, const char* when) {
    const auto& g = d.geometry();
    int wrong = 0;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            int pc = 0;
            if (x >= l.left && x < l.left + l.shownWidth && y >= l.top && y < l.top + l.shownHeight)
                pc = pixelColour(g, d.pixel((x - l.left) / l.scaleX, (y - l.top) / l.scaleY));
            // The first three wrong pixels are described and the rest only counted, so that one
            // fault does not print hundreds of thousands of lines. The division above needs whole
            // factors of at least 1; a layout scaled down has factor 0 and cannot be checked here.
            if (model.at(x, y) != shown(style, pc) && wrong++ < 3)
                ADD_FAILURE() << when << ": pixel " << x << "," << y << " shows " << std::hex
                              << model.at(x, y) << ", not " << shown(style, pc);
        }
    EXPECT_EQ(wrong, 0) << when << ", screen " << g.mode;
}

TEST(ImagePainter, EveryPointInItsColourAndThenOnlyWhatChanged) {
    for (const GraphicsStyle style : {GraphicsStyle::sixel, GraphicsStyle::kitty}) {
        for (const int mode : {1, 2, 8, 9}) {
            Display d;
            ASSERT_TRUE(d.setMode(mode));
            const auto l = layoutImage(d.geometry(), 10, 20, 80, 25);
            unsigned seed = 7;
            // A fixed seed and unsigned wraparound give the same points on every run. The low
            // eight bits are dropped, as they repeat soonest in a generator of this kind.
            auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
            // The ranges are the same for all modes, so on the 320 by 200 points of mode 1 many of
            // the calls name a place outside the screen.
            auto scatter = [&](int n) {
                for (int k = 0; k < n; ++k)
                    d.setPixel(static_cast<int>(next() % 640), static_cast<int>(next() % 350),
                               static_cast<int>(next() % 16));
            };
            scatter(300);
            ImagePainter painter(style);
            // One model serves all the paints below: what a later paint does not send must already
            // be right from an earlier one.
            ImageModel model(l.width, l.height);
            std::string out;
            std::vector<CellRect> painted;
            painter.paint(d, l, out, painted);
            readInto(model, out);
            expectShows(model, d, l, style, "the first image");

            // One point more: a tile, not the image.
            d.setPixel(5, 5, 1);
            out.clear();
            painter.paint(d, l, out, painted);
            // 2500 characters of base64 hold at most 1875 bytes, or 625 RGB pixels, of the 400000
            // in this 800 by 500 image. Sending the whole again in kitty format would be far over
            // the limit.
            EXPECT_LT(out.size(), 2500u) << "screen " << mode;
            readInto(model, out);
            expectShows(model, d, l, style, "a point more");

            scatter(50);
            // New points and a scroll fall into a single paint, so the update has to cover both
            // together.
            d.scrollUp(0, 24, 0);
            out.clear();
            painter.paint(d, l, out, painted);
            readInto(model, out);
            expectShows(model, d, l, style, "scrolled");

            // Points that go back to black must be sent as well: the model keeps an old colour
            // until something is drawn over it.
            d.clear(0);
            out.clear();
            painter.paint(d, l, out, painted);
            readInto(model, out);
            expectShows(model, d, l, style, "cleared");

            // Nothing changed: nothing sent.
            out.clear();
            painter.paint(d, l, out, painted);
            EXPECT_EQ(out, "");
        }
    }
}

TEST(ImagePainter, ScaledDownEveryPointStillShows) {
    Display d;
    ASSERT_TRUE(d.setMode(2));
    // The points are 37 apart, about 27 pixels once 640 points are squeezed into 480, so no two
    // share a pixel of the image.
    for (int x = 1; x < 640; x += 37) d.setPixel(x, (x * 7) % 200, 1);
    const auto l = layoutImage(d.geometry(), 6, 13, 80, 25);
    // Makes sure the layout really is scaled down across; with a whole factor the test would say
    // nothing about lost points.
    ASSERT_EQ(l.scaleX, 0);
    ImagePainter painter(GraphicsStyle::sixel);
    ImageModel model(l.width, l.height);
    std::string out;
    std::vector<CellRect> painted;
    painter.paint(d, l, out, painted);
    readInto(model, out);
    // Pixel cx stands for the points from cx * 640 / 480 up to where the next pixel starts. For x
    // = 38, pixel 29 starts at 38 and pixel 30 at 40, so the point must show in 29.
    for (int x = 1; x < 640; x += 37) {
        // The pixel of the image whose share of the screen holds x.
        int cx = 0;
        while ((cx + 1) * 640 / l.shownWidth <= x) ++cx;
        // Down the screen the factor is still 1, so the row is exact: x = 1 was set at y = 7 and
        // lies at 62 + 7 = 69. The column needs no left border, which is 0 in this layout.
        const int cy = l.top + (x * 7) % 200 * l.scaleY;
        EXPECT_EQ(model.at(cx, cy), shown(GraphicsStyle::sixel, 15)) << x;
    }
}

TEST(ImageText, TextStaysTextInTheCellOverItsPlace) {
    Display d;
    ASSERT_TRUE(d.setMode(1));
    const std::string label = "Data pairs:  15";
    for (std::size_t i = 0; i < label.size(); ++i)
        d.put(22, static_cast<int>(i) + 2, static_cast<std::uint8_t>(label[i]), 3);
    d.put(0, 30, 'X', 1);
    // A point without text: its cell must stay an image cell, or the count of text cells below
    // comes out too high.
    d.setPixel(100, 100, 2);
    struct Case {
        int cellWidth, cellHeight, labelRow, labelColumn, xRow, xColumn;
    };
    // 12 x 24: the screen fills the cells; 10 x 20: 640 x 400 from pixel 80,
    // 50, its 25 text rows on the terminal's 25, each on its own.
    for (const Case c : {Case{12, 24, 22, 4, 0, 60}, Case{10, 20, 22, 11, 0, 56}}) {
        // The columns expected come from the left edge of the text. Text column 2 starts at point
        // 16: three times that is pixel 48, cell 4 of width 12; twice that plus the border of 80
        // is 112, cell 11 of width 10.
        const auto l = layoutImage(d.geometry(), c.cellWidth, c.cellHeight, 80, 25);
        TermFrame f(80, 25);
        composeImageText(d, l, f);
        std::u32string row;
        // The label is looked for in neighbouring cells, although at factor 2 its characters are
        // 16 pixels apart on cells of 10.
        for (std::size_t i = 0; i < label.size(); ++i)
            row += f.at(c.labelRow, c.labelColumn + static_cast<int>(i)).ch;
        EXPECT_EQ(row, U"Data pairs:  15") << c.cellWidth;
        EXPECT_EQ(f.at(c.labelRow, c.labelColumn).fg, 15);
        EXPECT_EQ(f.at(c.xRow, c.xColumn).ch, U'X') << c.cellWidth;
        EXPECT_EQ(f.at(c.xRow, c.xColumn).fg, 11);
        int text = 0;
        for (const auto& cell : f.cells) text += cell.ch != imageCell;
        // The two blanks inside the label count as text too; every other cell of the frame must
        // show the image.
        EXPECT_EQ(text, static_cast<int>(label.size()) + 1);
        EXPECT_FALSE(f.cursorVisible);
    }
}

TEST(ImageText, EveryTextRowOnATerminalRowOfItsOwnInOrder) {
    Display d;
    ASSERT_TRUE(d.setMode(1));
    // Each row gets a letter of its own at both ends, A to Y on the left and a to y on the right,
    // so a letter found in the frame tells which text row it came from.
    for (int r = 0; r < 25; ++r) {
        d.put(r, 0, static_cast<std::uint8_t>('A' + r), 7);
        d.put(r, 39, static_cast<std::uint8_t>('a' + r), 7);
    }
    struct Case {
        int cellWidth, cellHeight, rows;
    };
    // Scaled 1:1 (xterm's own font), 2:1 with rows of 18 and 19 pixels
    // (kitty, mlterm), 3:1 exactly; and a taller terminal.
    for (const Case c :
         {Case{6, 13, 25}, Case{9, 18, 25}, Case{10, 19, 25}, Case{12, 24, 25}, Case{9, 18, 40}}) {
        const auto l = layoutImage(d.geometry(), c.cellWidth, c.cellHeight, 80, c.rows);
        TermFrame f(80, c.rows);
        composeImageText(d, l, f);
        int last = -1;
        for (int r = 0; r < 25; ++r) {
            int found = -1;
            for (int tr = 0; tr < f.rows && found < 0; ++tr)
                for (int tc = 0; tc < 80; ++tc)
                    if (f.at(tr, tc).ch == static_cast<char32_t>('A' + r)) found = tr;
            // One comparison covers three failures: a row that is missing (found stays -1), two
            // rows on the same terminal row, and rows out of order.
            ASSERT_GT(found, last) << c.cellHeight << ": text row " << r;
            // Its other end on the same row: the row is whole.
            bool whole = false;
            for (int tc = 0; tc < 80; ++tc)
                whole |= f.at(found, tc).ch == static_cast<char32_t>('a' + r);
            EXPECT_TRUE(whole) << c.cellHeight << ": text row " << r;
            last = found;
        }
    }
}

}  // namespace
}  // namespace pc
