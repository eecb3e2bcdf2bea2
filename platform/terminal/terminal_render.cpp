/*
 * Composes a display into a grid of terminal cells and appends to a string the escape sequences
 * that turn the grid drawn last into the new one. The renderer remembers the last frame, pen,
 * cursor and character set it left on the terminal, and leaves out whatever these show to be in
 * force already. So the bytes must reach the terminal complete and in order, and invalidate() or
 * cursorMoved() must follow other output that disturbs that state. Image screens go through
 * drawImageScreen, which sends the image first and then has draw() put the text over it.
 */
#include "platform/terminal/terminal_render.hpp"

#include <algorithm>

#include "platform/model/cp437.hpp"
#include "platform/terminal/terminal_graphics.hpp"

namespace pc {

namespace {

// ANSI numbers colours red 1, green 2, blue 4; the PC numbers them blue 1,
// green 2, red 4. PC 6 (brown) becomes ANSI yellow 3, which terminals show
// as a dark yellow or brown; PC 14 (yellow) is bright yellow.
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Digits come out lowest first, so they are buffered and copied backwards. The do loop makes 0
// print as "0"; n must not be negative.
void appendNumber(std::string& out, int n) {
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && k < 12);
    while (k > 0) out += digits[--k];
}

}  // namespace

// The low three bits choose the hue, 8 and above the bright range: 14 gives 90 + ansiOrder[6] =
// 93.
int sgrForeground(int pc) { return (pc >= 8 ? 90 : 30) + ansiOrder[pc & 7]; }
int sgrBackground(int pc) { return (pc >= 8 ? 100 : 40) + ansiOrder[pc & 7]; }

int frameRows(const Display& display, int availableRows) {
    const auto& g = display.geometry();
    int rows = g.rows;
    if (g.graphics && g.cellHeight > 0) {
        // Rounded up so that a partly filled row counts: 200 pixels in cells of 16 need 215 / 16 =
        // 13 rows.
        const int needed = (g.pixelHeight + g.cellHeight - 1) / g.cellHeight;
        // availableRows limits only the extra rows; the result is never below g.rows, even on a
        // smaller terminal.
        rows = std::max(rows, std::min(needed, availableRows));
    }
    return rows;
}

TermFrame composeFrame(const Display& display, GraphicsStyle style, int availableRows) {
    if (display.graphics()) {
        TermFrame frame(80, frameRows(display, availableRows));
        composePixels(display, style, frame);
        return frame;
    }
    TermFrame frame(display.columns(), display.rows());
    for (int r = 0; r < frame.rows; ++r) {
        for (int c = 0; c < frame.columns; ++c) {
            const Cell cell = display.cell(r, c);
            TermCell& t = frame.at(r, c);
            t.ch = cp437ToUnicode(cell.ch);
            // The attribute byte holds blink in bit 7, background in bits 4 to 6 and foreground in
            // bits 0 to 3: 0x9C is blinking 12 on 1.
            t.fg = cell.attr & 0x0f;
            t.bg = (cell.attr >> 4) & 0x07;
            t.blink = (cell.attr & 0x80) != 0;
        }
    }
    frame.cursorRow = std::clamp(display.cursorRow(), 0, frame.rows - 1);
    frame.cursorColumn = std::clamp(display.cursorColumn(), 0, frame.columns - 1);
    frame.cursorVisible = display.cursorVisible();
    frame.cursorShape = cursorShapeFor(display.cursorStart(), display.cursorEnd());
    return frame;
}

// Without a last frame of the same size there is nothing to compare, and the list is empty.
std::vector<std::pair<int, int>> TerminalRenderer::uncovered(const TermFrame& next) const {
    std::vector<std::pair<int, int>> cells;
    if (!last_ || last_->columns != next.columns || last_->rows != next.rows) return cells;
    for (int r = 0; r < next.rows; ++r)
        for (int c = 0; c < next.columns; ++c)
            if (next.at(r, c).ch == imageCell && last_->at(r, c).ch != imageCell)
                cells.emplace_back(r, c);
    return cells;
}

void TerminalRenderer::forgetCells(int top, int left, int bottom, int right) {
    if (!last_) return;
    for (int r = std::max(top, 0); r < std::min(bottom, last_->rows); ++r)
        for (int c = std::max(left, 0); c < std::min(right, last_->columns); ++c) {
            char32_t& ch = last_->at(r, c).ch;
            // Beyond Unicode's range, so it equals no real glyph and the next draw sends the cell.
            // Image cells keep their mark, or uncovered() would report them again after every
            // paint.
            if (ch != imageCell) ch = 0xFFFFFFFF;
        }
}

void drawImageScreen(const Display& display, const ImageLayout& layout, ImagePainter& painter,
                     TerminalRenderer& renderer, std::string& out, int clipColumns, int clipRows) {
    TermFrame frame(layout.columns, layout.rows);
    composeImageText(display, layout, frame);
    if (painter.paintsWhole(display, layout)) {
        // Nothing of the screen before stays under or over the new image:
        // kitty keeps the text of the cells over its images, sixel
        // terminals what an image does not cover (xterm leaves its last
        // row's lines out). Black, as the screen round the image is; the
        // text is drawn anew.
        out += "\x1b[0;40m\x1b[H\x1b[2J";
        renderer.invalidate();
    }
    // Taken before blankImageCells and draw, which both update the last frame and would lose the
    // difference.
    const auto uncovered = renderer.uncovered(frame);
    if (painter.textOverImage()) renderer.blankImageCells(uncovered, out);
    painter.repaintCells(uncovered);
    std::vector<CellRect> painted;
    painter.paint(display, layout, out, painted);
    // Position and visibility are now unknown, so draw() moves explicitly and sends the hide or
    // show sequence again.
    if (!painted.empty()) renderer.cursorMoved();
    for (const CellRect& r : painted) renderer.forgetCells(r.top, r.left, r.bottom, r.right);
    renderer.draw(frame, out, clipColumns, clipRows);
}

void TerminalRenderer::blankImageCells(const std::vector<std::pair<int, int>>& cells,
                                       std::string& out) {
    if (!last_) return;
    TermCell blank;
    blank.ch = U' ';
    blank.fg = 7;
    blank.bg = 0;
    for (const auto& [r, c] : cells) {
        if (r < 0 || c < 0 || r >= last_->rows || c >= last_->columns) continue;
        // Unknown visibility counts as shown, so the cursor is hidden once before the first blank.
        if (cursorShown_.value_or(true)) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
        moveTo(r, c, out);
        setPen(blank, out);
        out += ' ';
        column_ = c + 1 < last_->columns ? c + 1 : -1;
        if (column_ < 0) row_ = -1;
        // Recorded as image, to match what the terminal shows once the blank is written.
        last_->at(r, c).ch = imageCell;
    }
}

// Empty optionals and -1 stand for unknown and compare unequal to every wanted state. lineDrawing_
// can stay, as each draw ends with it false.
void TerminalRenderer::invalidate() {
    last_.reset();
    pen_.reset();
    row_ = column_ = -1;
    cursorShown_.reset();
    shape_.reset();
}

std::string TerminalRenderer::cursorShapeSequence(CursorShape shape) const {
    if (control_ == CursorControl::linuxConsole)
        return shape == CursorShape::block ? "\x1b[?6c" : "\x1b[?2c";
    // Blinking, as the PC's hardware cursor always blinks.
    return shape == CursorShape::block ? "\x1b[1 q" : "\x1b[3 q";
}

std::string TerminalRenderer::cursorResetSequence() const {
    return control_ == CursorControl::linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

// Rows and columns count from 0 here and from 1 on the terminal: row 4, column 9 is sent as 5;10.
void TerminalRenderer::moveTo(int row, int column, std::string& out) {
    if (row == row_ && column == column_) return;
    if (row == 0 && column == 0) {
        out += "\x1b[H";
    } else {
        out += "\x1b[";
        appendNumber(out, row + 1);
        out += ';';
        appendNumber(out, column + 1);
        out += 'H';
    }
    row_ = row;
    column_ = column;
}

// Parameters are gathered into one sequence, and nothing is sent if the pen already fits. With an
// unknown pen the leading 0 resets everything, so blink needs no explicit 25.
void TerminalRenderer::setPen(const TermCell& cell, std::string& out) {
    bool first = true;
    auto add = [&](int n) {
        out += first ? "\x1b[" : ";";
        first = false;
        appendNumber(out, n);
    };
    if (!pen_) {
        add(0);
        if (cell.blink) add(5);
        add(sgrForeground(cell.fg));
        add(sgrBackground(cell.bg));
    } else {
        if (cell.blink != pen_->blink) add(cell.blink ? 5 : 25);
        if (cell.fg != pen_->fg) add(sgrForeground(cell.fg));
        if (cell.bg != pen_->bg) add(sgrBackground(cell.bg));
    }
    if (!first) out += 'm';
    TermCell pen = cell;
    pen.ch = U' ';
    pen_ = pen;
}

void TerminalRenderer::appendGlyph(std::string& out, char32_t ch) {
    if (charset_ == Charset::utf8) {
        appendUtf8(out, ch);
        return;
    }
    const TermGlyph g = glyphIn(charset_, ch);
    // Switching only on a change lets a run of box characters share one pair of switches.
    if (g.lineDrawing != lineDrawing_) {
        out += g.lineDrawing ? "\x1b(0" : "\x1b(B";
        lineDrawing_ = g.lineDrawing;
    }
    out += g.byte;
}

void TerminalRenderer::draw(const TermFrame& frame, std::string& out, int clipColumns,
                            int clipRows) {
    // Tested first because last_ may be indexed with this frame's coordinates only when the sizes
    // agree.
    const bool full = !last_ || last_->columns != frame.columns || last_->rows != frame.rows;
    const int columns = std::min(frame.columns, clipColumns);
    const int rows = std::min(frame.rows, clipRows);
    // Repainting a few unchanged cells is shorter than a cursor move.
    constexpr int shortGap = 4;

    bool hidden = false;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < columns) {
            const TermCell& cell = frame.at(r, c);
            if (cell.ch == imageCell || (!full && last_->at(r, c) == cell)) {
                ++c;
                continue;
            }
            if (!hidden && cursorShown_.value_or(true)) {
                // Keep the cursor from flickering across the screen.
                out += "\x1b[?25l";
                cursorShown_ = false;
            }
            hidden = true;
            // With the cursor at column 41 and the next change at 42, the cell between is written
            // again in its own colours. A gap holding an image cell is not bridged, as writing
            // there would cover the image.
            if (row_ == r && column_ >= 0 && column_ < c && c - column_ <= shortGap &&
                std::none_of(&frame.at(r, column_), &frame.at(r, c),
                             [](const TermCell& t) { return t.ch == imageCell; })) {
                for (int k = column_; k < c; ++k) {
                    setPen(frame.at(r, k), out);
                    appendGlyph(out, frame.at(r, k).ch);
                }
                column_ = c;
            }
            // Sends nothing when the cursor is already here, as after a bridged gap or a
            // neighbouring cell.
            moveTo(r, c, out);
            setPen(cell, out);
            appendGlyph(out, cell.ch);
            ++c;
            // Past the last column the terminal's cursor position is its own
            // business (pending wrap); move explicitly next time.
            column_ = c < frame.columns ? c : -1;
            if (column_ < 0) row_ = -1;
        }
    }

    // Leaves the ASCII set in force, so letters written later do not appear as line pieces.
    if (lineDrawing_) {
        out += "\x1b(B";
        lineDrawing_ = false;
    }
    if (frame.cursorVisible) {
        // A cursor outside the clip is not moved, but its shape and visibility are still brought
        // up to date.
        if (frame.cursorRow < rows && frame.cursorColumn < columns)
            moveTo(frame.cursorRow, frame.cursorColumn, out);
        if (shape_ != frame.cursorShape) {
            out += cursorShapeSequence(frame.cursorShape);
            shape_ = frame.cursorShape;
        }
        if (cursorShown_ != true) {
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_ != false) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    last_ = frame;
    // Cells outside the clip were not drawn: they must count as unknown.
    if (columns < frame.columns || rows < frame.rows) {
        // After a draw clipped to 70 columns, columns 70 to 79 are marked, so a later full-size
        // draw sends them.
        for (int r = 0; r < frame.rows; ++r)
            for (int c = 0; c < frame.columns; ++c)
                if (r >= rows || c >= columns) last_->at(r, c).ch = 0xFFFFFFFF;
    }
}

}  // namespace pc
