/*
 * Keeps the screen as a grid of cells and a plane of one byte per pixel, both sized from the
 * geometry of the current mode. Reading a cell or pixel, switching modes, clearing, scrolling and
 * setting the cursor first settle the drawing that waits, so it lands in the state it was meant
 * for. Writing a cell does not settle, so waiting drawing goes on top of it. Changes raise the
 * revision, which tells a back end to redraw.
 */
#include "platform/model/display.hpp"

#include <algorithm>
#include <cstring>

namespace pc {

std::optional<ScreenGeometry> screenGeometry(int mode) {
    auto graphics = [mode](int w, int h, int colors, int columns, int cellHeight) {
        ScreenGeometry g;
        g.mode = mode;
        g.graphics = true;
        g.pixelWidth = w;
        g.pixelHeight = h;
        g.colors = colors;
        g.columns = columns;
        // The text rows need not fill the plane: 25 * 14 = 350 does in mode 9, but in modes 11 and
        // 12 25 * 16 = 400 leaves the lowest 80 lines outside the grid.
        g.rows = 25;
        g.cellWidth = w / columns;
        g.cellHeight = cellHeight;
        return g;
    };
    switch (mode) {
    case 0: return ScreenGeometry{};
    case 1: return graphics(320, 200, 4, 40, 8);
    case 2: return graphics(640, 200, 2, 80, 8);
    case 7: return graphics(320, 200, 16, 40, 8);
    case 8: return graphics(640, 200, 16, 80, 8);
    case 9: return graphics(640, 350, 16, 80, 14);
    case 10: {
        auto g = graphics(640, 350, 4, 80, 14);
        g.monochrome = true;
        return g;
    }
    case 11: return graphics(640, 480, 2, 80, 16);
    case 12: return graphics(640, 480, 16, 80, 16);
    default: return std::nullopt;
    }
}

Display::Display() { setMode(0); }

bool Display::setMode(int mode) {
    auto g = screenGeometry(mode);
    if (!g) return false;
    // The waiting drawing must run before the geometry and arrays change under it. A refused mode
    // has already returned, with the drawing still waiting.
    settle();
    geometry_ = *g;
    cells_.assign(static_cast<std::size_t>(geometry_.columns * geometry_.rows), Cell{});
    pixels_.assign(static_cast<std::size_t>(geometry_.pixelWidth * geometry_.pixelHeight), 0);
    cursorRow_ = cursorColumn_ = 0;
    // The count carries on across modes instead of restarting, so the switch itself shows as a
    // change.
    ++revision_;
    return true;
}

Cell Display::cell(int row, int column) const {
    settle();
    if (row < 0 || row >= rows() || column < 0 || column >= columns()) return Cell{};
    return cells_[static_cast<std::size_t>(row * columns() + column)];
}

void Display::put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    if (row < 0 || row >= rows() || column < 0 || column >= columns()) return;
    cells_[static_cast<std::size_t>(row * columns() + column)] = Cell{ch, attr};
    if (geometry_.graphics) {
        // In mode 9, row 2 and column 3 start at x = 24, y = 28.
        const int x0 = column * geometry_.cellWidth, y0 = row * geometry_.cellHeight;
        for (int y = y0; y < y0 + geometry_.cellHeight && y < geometry_.pixelHeight; ++y)
            std::memset(&pixels_[static_cast<std::size_t>(y * geometry_.pixelWidth + x0)], 0,
                        static_cast<std::size_t>(geometry_.cellWidth));
    }
    ++revision_;
}

void Display::clear(std::uint8_t attr) {
    settle();
    std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    ++revision_;
}

void Display::scrollUp(int top, int bottom, std::uint8_t attr) {
    settle();
    top = std::max(top, 0);
    bottom = std::min(bottom, rows() - 1);
    if (top > bottom) return;
    const auto cols = static_cast<std::size_t>(columns());
    // Moving forward is right for this overlap, as the target lies before the source. With top
    // equal to bottom nothing moves and the row is only blanked.
    std::move(cells_.begin() + static_cast<std::ptrdiff_t>((top + 1) * cols),
              cells_.begin() + static_cast<std::ptrdiff_t>((bottom + 1) * cols),
              cells_.begin() + static_cast<std::ptrdiff_t>(top * cols));
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(bottom * cols),
              cells_.begin() + static_cast<std::ptrdiff_t>((bottom + 1) * cols), Cell{' ', attr});
    if (geometry_.graphics) {
        const auto line = static_cast<std::size_t>(geometry_.pixelWidth);
        const auto ch = static_cast<std::size_t>(geometry_.cellHeight);
        const auto first = static_cast<std::size_t>(top) * ch * line;
        const auto last =
            std::min(static_cast<std::size_t>(bottom + 1) * ch * line, pixels_.size());
        // A full scroll in mode 1 has 8 * 320 = 2560 bytes per text row: bytes 2560 to 63999 move
        // to 0, then 61440 to 63999 are cleared. For a single row the source is empty and only the
        // clearing is left.
        if (first + ch * line < last)
            std::move(pixels_.begin() + static_cast<std::ptrdiff_t>(first + ch * line),
                      pixels_.begin() + static_cast<std::ptrdiff_t>(last),
                      pixels_.begin() + static_cast<std::ptrdiff_t>(first));
        const auto blankFrom = last >= ch * line ? last - ch * line : 0;
        std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(std::max(blankFrom, first)),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(last), std::uint8_t{0});
    }
    ++revision_;
}

int Display::pixel(int x, int y) const {
    settle();
    if (x < 0 || y < 0 || x >= geometry_.pixelWidth || y >= geometry_.pixelHeight) return 0;
    return pixels_[static_cast<std::size_t>(y * geometry_.pixelWidth + x)];
}

// A number past the screen's colours wraps round: 17 of 16 colours becomes 1.
int Display::wrappedColour(int color) const { return color % std::max(geometry_.colors, 1); }

void Display::setCursor(int row, int column) {
    settle();
    // A position off the grid goes to the nearest edge: row 30 of 25 becomes 24.
    cursorRow_ = std::clamp(row, 0, rows() - 1);
    cursorColumn_ = std::clamp(column, 0, columns() - 1);
    ++revision_;
}

void Display::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++revision_;
}

void Display::setCursorShape(int start, int end) {
    cursorStart_ = start;
    cursorEnd_ = end;
    ++revision_;
}

}  // namespace pc
