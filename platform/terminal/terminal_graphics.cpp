#include "platform/terminal/terminal_graphics.hpp"

#include <algorithm>
#include <array>

#include "platform/model/cp437.hpp"
#include "platform/raster/palette.hpp"

namespace pc {

namespace {

bool blankText(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// The most frequent colour other than 0 among the pixels of a rectangle,
// or 0 when all are 0.
struct ColourCount {
    std::array<int, 16> n{};
    void add(int colour) {
        if (colour > 0) ++n[static_cast<std::size_t>(colour & 15)];
    }
    int best() const {
        int best = 0;
        for (std::size_t c = 1; c < n.size(); ++c)
            if (n[c] > n[static_cast<std::size_t>(best)]) best = static_cast<int>(c);
        return best;
    }
};

// Pixel rows [y0, y1) of dot row `dot` when `band` pixel rows make `parts` dots.
int split(int origin, int band, int parts, int dot) { return origin + dot * band / parts; }

void composeBraille(const Display& display, TermFrame& frame) {
    const auto& g = display.geometry();
    const int width = g.pixelWidth, height = g.pixelHeight;
    const std::uint8_t* const pixels = display.pixels();
    for (int tr = 0; tr < frame.rows; ++tr) {
        const int top = tr * g.cellHeight;
        for (int tc = 0; tc < frame.columns; ++tc) {
            unsigned dots = 0;
            ColourCount count;
            for (int dy = 0; dy < 4; ++dy) {
                const int y0 = split(top, g.cellHeight, 4, dy);
                const int y1 = std::min(split(top, g.cellHeight, 4, dy + 1), height);
                for (int dx = 0; dx < 2; ++dx) {
                    const int x0 = (tc * 2 + dx) * width / (frame.columns * 2);
                    const int x1 = (tc * 2 + dx + 1) * width / (frame.columns * 2);
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) {
                            const int p = pixels[y * width + x];
                            if (p != 0) {
                                dots |= 1u << (dy * 2 + dx);
                                count.add(p);
                            }
                        }
                }
            }
            TermCell& cell = frame.at(tr, tc);
            cell = TermCell{};
            if (dots != 0) {
                cell.ch = brailleOf(dots);
                cell.fg = static_cast<std::uint8_t>(pixelColour(g, count.best()));
            }
        }
    }
}

void composeHalfBlocks(const Display& display, TermFrame& frame) {
    const auto& g = display.geometry();
    const int width = g.pixelWidth, height = g.pixelHeight;
    const std::uint8_t* const pixels = display.pixels();
    for (int tr = 0; tr < frame.rows; ++tr) {
        const int top = tr * g.cellHeight;
        for (int tc = 0; tc < frame.columns; ++tc) {
            const int x0 = tc * width / frame.columns, x1 = (tc + 1) * width / frame.columns;
            int half[2];
            for (int h = 0; h < 2; ++h) {
                ColourCount count;
                const int y0 = split(top, g.cellHeight, 2, h);
                const int y1 = std::min(split(top, g.cellHeight, 2, h + 1), height);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) count.add(pixels[y * width + x]);
                half[h] = count.best();
            }
            TermCell& cell = frame.at(tr, tc);
            cell = TermCell{};
            const auto upper = static_cast<std::uint8_t>(pixelColour(g, half[0]));
            const auto lower = static_cast<std::uint8_t>(pixelColour(g, half[1]));
            if (half[0] == 0 && half[1] == 0) continue;
            if (half[0] == half[1]) {
                cell.ch = U'\u2588';
                cell.fg = upper;
            } else if (half[1] == 0) {
                cell.ch = U'\u2580';
                cell.fg = upper;
            } else if (half[0] == 0) {
                cell.ch = U'\u2584';
                cell.fg = lower;
            } else {
                cell.ch = U'\u2580';
                cell.fg = upper;
                cell.bg = lower;
            }
        }
    }
}

TermCell textCell(const ScreenGeometry& g, const Cell& c) {
    TermCell t;
    t.ch = cp437ToUnicode(c.ch);
    t.fg = static_cast<std::uint8_t>(pixelTextColour(g, c.attr));
    return t;
}

// Text on a grid narrower than the terminal is drawn packed, so that it reads
// as text: a stretch of text that follows the one before it (or the start of
// the row) after at most this many blanks is drawn right behind it ("Data
// pairs:  15" stays one line); a stretch further away starts at its own place.
// A row's first stretch keeps its own place unless a single blank leads it.
constexpr int runGap = 3;

// Lays the text grid over the pixels and gives the terminal column of the
// cursor.
int overlayText(const Display& display, TermFrame& frame) {
    const auto& g = display.geometry();
    const int columns = g.columns;
    const int share = std::max(frame.columns / columns, 1);  // terminal columns per cell
    int cursorColumn = display.cursorColumn() * share;
    for (int r = 0; r < g.rows && r < frame.rows; ++r) {
        // Where the text before ended, on the grid and on the terminal.
        int textEnd = 0, termEnd = 0;
        int c = 0;
        while (c < columns) {
            if (blankText(display.cell(r, c).ch)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns && !blankText(display.cell(r, end).ch)) ++end;
            // At the start of a row only the blank sign position of a number
            // is kept as it is.
            const int gap = textEnd == 0 ? 1 : runGap;
            const int at = share == 1 || c - textEnd > gap ? c * share : termEnd + (c - textEnd);
            for (int k = c; k < end && at + (k - c) < frame.columns; ++k)
                frame.at(r, at + (k - c)) = textCell(g, display.cell(r, k));
            // A cursor within the text or a few blanks after it follows the text.
            if (r == display.cursorRow() && display.cursorColumn() >= c &&
                display.cursorColumn() <= end + runGap)
                cursorColumn = at + (display.cursorColumn() - c);
            textEnd = end;
            termEnd = at + (end - c);
            c = end;
        }
    }
    return cursorColumn;
}

}  // namespace

char32_t brailleOf(unsigned dots) {
    // Unicode numbers the braille dots 1-2-3-7 down the left column and
    // 4-5-6-8 down the right one.
    static constexpr unsigned bit[8] = {0, 3, 1, 4, 2, 5, 6, 7};
    unsigned code = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (dots & (1u << i)) code |= 1u << bit[i];
    return static_cast<char32_t>(0x2800 + code);
}

void composePixels(const Display& display, GraphicsStyle style, TermFrame& frame) {
    if (style == GraphicsStyle::halfblock) {
        composeHalfBlocks(display, frame);
    } else {
        composeBraille(display, frame);
    }
    const int cursorColumn = overlayText(display, frame);
    frame.cursorRow = std::clamp(display.cursorRow(), 0, frame.rows - 1);
    frame.cursorColumn = std::clamp(cursorColumn, 0, frame.columns - 1);
    // The PC shows no cursor on its pixel screens.
    frame.cursorVisible = false;
    frame.cursorShape = cursorShapeFor(display.cursorStart(), display.cursorEnd());
}

}  // namespace pc
