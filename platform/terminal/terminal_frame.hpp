// The terminal as we draw it: a grid of character cells with colours and a
// cursor. Both the text and the pixel screens are composed into one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// One character cell of the terminal as we draw it. Colours are PC colour
// numbers (0 black, 1 blue, ... 6 brown, 7 light grey, 8-15 the bright ones).
struct TermCell {
    char32_t ch = U' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;  // 0-7 on the text screen; half blocks use 0-15
    bool blink = false;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

enum class CursorShape { underline, block };

// The PC cursor is drawn from scan line start to end of an 8-line cell. A
// cursor that starts in the upper half (or wraps round, start > end) looks
// like a block; one that starts lower looks like an underline.
inline CursorShape cursorShapeFor(int start, int end) {
    return (start <= 3 || start > end) ? CursorShape::block : CursorShape::underline;
}

struct TermFrame {
    int columns = 80, rows = 25;
    std::vector<TermCell> cells;
    int cursorRow = 0, cursorColumn = 0;
    bool cursorVisible = true;
    CursorShape cursorShape = CursorShape::underline;

    TermFrame() = default;
    TermFrame(int columns, int rows)
        : columns(columns), rows(rows), cells(static_cast<std::size_t>(columns * rows)) {}
    TermCell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
    const TermCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

}  // namespace pc
