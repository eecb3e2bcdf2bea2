// The display adapter: a text grid of (character, attribute) cells, the
// pixel plane of the graphics screens, and the cursor. A pure model: the back
// ends show it, nothing here touches a terminal.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
    friend bool operator==(const Cell&, const Cell&) = default;
};

// What one screen mode is. Text mode 0 has no pixels.
struct ScreenGeometry {
    int mode = 0;
    bool graphics = false;
    int pixelWidth = 0, pixelHeight = 0;
    int colors = 16;       // colour numbers 0 .. colors-1
    int columns = 80, rows = 25;
    int cellWidth = 8, cellHeight = 8;  // pixels per text cell (graphics)
    bool monochrome = false;
};

// The geometry of a screen mode, or nothing when the adapter has no such mode
// (3 to 6, 13 and above, negative).
std::optional<ScreenGeometry> screenGeometry(int mode);

class Display {
public:
    Display();

    const ScreenGeometry& geometry() const { return geometry_; }
    int mode() const { return geometry_.mode; }
    bool graphics() const { return geometry_.graphics; }
    int columns() const { return geometry_.columns; }
    int rows() const { return geometry_.rows; }

    // Switches the mode and clears everything; false (and nothing changed)
    // for a mode that does not exist.
    bool setMode(int mode);

    // Text grid, 0-based row and column; out-of-range access is ignored / blank.
    Cell cell(int row, int column) const;
    // Writes a cell. On a graphics screen the character occupies its cell:
    // the pixels under it are cleared to colour 0.
    void put(int row, int column, std::uint8_t ch, std::uint8_t attr);
    // Blanks every cell with attr and clears every pixel to colour 0.
    void clear(std::uint8_t attr);
    // Rows top..bottom (inclusive, 0-based) move up one; bottom becomes blanks
    // in attr. On a graphics screen the pixel rows of those cells move too.
    void scrollUp(int top, int bottom, std::uint8_t attr);

    // Pixel plane (graphics screens only); points outside are ignored / 0.
    int pixel(int x, int y) const;
    void setPixel(int x, int y, int color);

    // Cursor: 0-based position, visibility and shape (scan lines of the cell,
    // 0 = top, 7 = bottom on the 8-line cell of the text screen).
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    void setCursor(int row, int column);
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible);
    int cursorStart() const { return cursorStart_; }
    int cursorEnd() const { return cursorEnd_; }
    void setCursorShape(int start, int end);

    // Grows on every change, so a back end knows whether to redraw.
    std::uint64_t revision() const { return revision_; }

private:
    ScreenGeometry geometry_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> pixels_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorVisible_ = true;
    int cursorStart_ = 6, cursorEnd_ = 7;
    std::uint64_t revision_ = 0;
};

}  // namespace pc
