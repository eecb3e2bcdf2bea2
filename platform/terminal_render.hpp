// Drawing the display on an xterm-compatible terminal: the display is first
// composed into a grid of terminal cells (a TermFrame), and the renderer turns
// the difference between the frame drawn last and the new one into escape
// sequences. Pure: nothing here writes to the terminal.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/terminal_backend.hpp"

namespace pc {

// One character cell of the terminal as we draw it. Colours are PC colour
// numbers (0 black, 1 blue, ... 6 brown, 7 light grey, 8-15 the bright ones).
struct TermCell {
    char32_t ch = U' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;   // 0-7 on the text screen; half blocks use 0-15
    bool blink = false;
    friend bool operator==(const TermCell&, const TermCell&) = default;
};

enum class CursorShape { underline, block };

// The PC cursor is drawn from scan line start to end of an 8-line cell. A
// cursor that starts in the upper half (or wraps round, start > end) looks
// like a block; one that starts lower looks like an underline.
CursorShape cursorShapeFor(int start, int end);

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

// The terminal size a display needs: 80 x 25 for every screen; pixel screens
// taller than their text grid use up to `availableRows` rows for the rest.
int frameRows(const Display& display, int availableRows);

// The display as terminal cells: the text screen cell for cell; a pixel
// screen as braille or half blocks with its text laid over it.
TermFrame composeFrame(const Display& display, GraphicsStyle style, int availableRows = 25);

// How the cursor shape is set: DECSCUSR, or the Linux console's own
// sequence, which does not know DECSCUSR.
enum class CursorControl { decscusr, linuxConsole };

class TerminalRenderer {
public:
    explicit TerminalRenderer(CursorControl control = CursorControl::decscusr)
        : control_(control) {}

    // Appends the bytes that bring the terminal from the frame drawn last to
    // this one: changed cells only, colour changes only where the colour
    // changes, then the cursor. Cells beyond clipColumns x clipRows (a
    // terminal smaller than the frame) are left out.
    void draw(const TermFrame& frame, std::string& out, int clipColumns = 1 << 14,
              int clipRows = 1 << 14);
    // The terminal's contents, colours and cursor are unknown (it was
    // cleared, resized, or written to by someone else): the next draw sends
    // everything.
    void invalidate();

    // The sequence that sets the cursor shape.
    std::string cursorShapeSequence(CursorShape shape) const;
    // The sequence that puts the terminal's cursor shape back to its default.
    std::string cursorResetSequence() const;

private:
    void moveTo(int row, int column, std::string& out);
    void setPen(const TermCell& cell, std::string& out);

    CursorControl control_;
    std::optional<TermFrame> last_;
    std::optional<TermCell> pen_;       // colours in force on the terminal
    int row_ = -1, column_ = -1;        // where the terminal's cursor is; -1 unknown
    std::optional<bool> cursorShown_;
    std::optional<CursorShape> shape_;
};

// The SGR parameter for a PC colour as foreground or background.
int sgrForeground(int pcColour);
int sgrBackground(int pcColour);

}  // namespace pc
