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
    int colors = 16;  // colour numbers 0 .. colors-1
    int columns = 80, rows = 25;
    int cellWidth = 8, cellHeight = 8;  // pixels per text cell (graphics)
    bool monochrome = false;
};

// The geometry of a screen mode, or nothing when the adapter has no such mode
// (3 to 6, 13 and above, negative).
std::optional<ScreenGeometry> screenGeometry(int mode);

// Drawing that a program has put off until someone looks: the display does
// it first whenever it is read (a frame, a snapshot, a test), so that what
// is seen is always what the program has printed.
class PendingDrawing {
public:
    virtual void drawPending() = 0;

protected:
    ~PendingDrawing() = default;
};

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

    // Drawing that waits: done before the cells, pixels or cursor are next
    // read, or the mode changes, the screen is cleared or scrolled, the
    // cursor is set; until then the revision counts it as a change.
    // nullptr: none waits. The drawing is taken away before it is done, and
    // may put cells and pixels and set the cursor.
    void setPending(PendingDrawing* drawing) { pending_ = drawing; }
    // Does what waits now.
    void settle() const {
        if (PendingDrawing* drawing = pending_) {
            pending_ = nullptr;
            drawing->drawPending();
        }
    }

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
    // The whole plane, row after row of pixelWidth colours (drawing what
    // waits first).
    const std::uint8_t* pixels() const {
        settle();
        return pixels_.data();
    }
    // setPixel of each point, counted as one change; false when none was
    // on the plane.
    template <class Points>
    bool setPixels(const Points& points, int color) {
        if (color < 0 || color >= geometry_.colors) color = wrappedColour(color);
        const auto width = static_cast<unsigned>(geometry_.pixelWidth),
                   height = static_cast<unsigned>(geometry_.pixelHeight);
        std::uint8_t* const plane = pixels_.data();
        bool any = false;
#pragma GCC unroll 8
        for (const auto& [x, y] : points) {
            if (static_cast<unsigned>(x) >= width || static_cast<unsigned>(y) >= height) continue;
            plane[static_cast<std::size_t>(y) * width + static_cast<unsigned>(x)] =
                static_cast<std::uint8_t>(color);
            any = true;
        }
        if (any) ++revision_;
        return any;
    }
    // The same for points the caller knows lie on the plane, with a colour
    // of the screen's: nothing is checked.
    template <class Points>
    void setPixelsOnPlane(const Points& points, int color) {
        const auto width = static_cast<std::size_t>(geometry_.pixelWidth);
        std::uint8_t* const plane = pixels_.data();
#pragma GCC unroll 8
        for (const auto& [x, y] : points)
            plane[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(color);
        ++revision_;
    }
    void setPixel(int x, int y, int color) {
        if (x < 0 || y < 0 || x >= geometry_.pixelWidth || y >= geometry_.pixelHeight) return;
        if (color < 0 || color >= geometry_.colors) color = wrappedColour(color);
        pixels_[static_cast<std::size_t>(y * geometry_.pixelWidth + x)] =
            static_cast<std::uint8_t>(color);
        ++revision_;
    }

    // Cursor: 0-based position, visibility and shape (scan lines of the cell,
    // 0 = top, 7 = bottom on the 8-line cell of the text screen). The
    // drawing that waits may move the cursor: it is done before the
    // position is read or set.
    int cursorRow() const {
        settle();
        return cursorRow_;
    }
    int cursorColumn() const {
        settle();
        return cursorColumn_;
    }
    void setCursor(int row, int column);
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible);
    int cursorStart() const { return cursorStart_; }
    int cursorEnd() const { return cursorEnd_; }
    void setCursorShape(int start, int end);

    // Grows on every change, so a back end knows whether to redraw.
    std::uint64_t revision() const { return revision_ + (pending_ ? 1 : 0); }

private:
    int wrappedColour(int color) const;

    ScreenGeometry geometry_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> pixels_;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorVisible_ = true;
    int cursorStart_ = 6, cursorEnd_ = 7;
    std::uint64_t revision_ = 0;
    mutable PendingDrawing* pending_ = nullptr;
};

}  // namespace pc
