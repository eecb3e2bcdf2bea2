// Pixel screens as images, in terminals that take sixel graphics or the
// kitty graphics protocol. The screen is scaled by whole factors (nearest
// neighbour) to fit the cells it covers and centred in them; where even
// factor 1 is too large it is scaled down, a point kept wherever one falls.
// The text of the screen stays text, in the terminal cell over its place.
// After the first image only what changed since is sent, tile by tile.
// Pure: nothing here writes to the terminal.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/model/display.hpp"
#include "platform/terminal/graphics_style.hpp"
#include "platform/terminal/terminal_frame.hpp"

namespace pc {

// A frame cell that shows the image: the renderer leaves it alone.
constexpr char32_t imageCell = 0xFFFFFFFDu;

// Where a pixel screen lies on the terminal, in the terminal's pixels.
struct ImageLayout {
    int cellWidth = 0, cellHeight = 0;
    int columns = 80, rows = 25;          // the cells the image covers
    int width = 0, height = 0;            // the image: those cells, black round the screen
    int left = 0, top = 0;                // where the screen starts in it
    int shownWidth = 0, shownHeight = 0;  // its size there
    int scaleX = 0, scaleY = 0;           // the whole factors; 0 where it is scaled down
};

// maxWidth, maxHeight: the largest image the terminal takes (0: no limit).
ImageLayout layoutImage(const ScreenGeometry& geometry, int cellWidth, int cellHeight, int columns,
                        int rows, int maxWidth = 0, int maxHeight = 0);

// The terminal cell (row, column) where a text cell of the screen is
// drawn: the row over its middle, the column over its left edge.
std::pair<int, int> cellOverText(const ScreenGeometry& geometry, const ImageLayout& layout, int row,
                                 int column);

// The frame of a pixel screen shown as an image: image cells, and the text
// of the screen over them (a run of text packed from where it starts, so
// that it reads as text); no cursor, as on the PC.
void composeImageText(const Display& display, const ImageLayout& layout, TermFrame& frame);

struct CellRect {
    int top, left, bottom, right;  // cells, inclusive-exclusive
};

class ImagePainter {
public:
    // style: sixel or kitty.
    explicit ImagePainter(GraphicsStyle style) : style_(style) {}

    // Appends the bytes that bring the image on the terminal up to the
    // display: all of it the first time (or after forget() or a change of
    // layout), else only the tiles that changed. The cells painted over are
    // added to painted: text there must be drawn again.
    void paint(const Display& display, const ImageLayout& layout, std::string& out,
               std::vector<CellRect>& painted);
    // The next paint sends everything: the first, or the layout or the
    // screen mode changed.
    bool paintsWhole(const Display& display, const ImageLayout& layout) const;
    // The terminal was cleared: the next paint sends everything.
    void forget() { shown_ = false; }
    // Text left these cells: their image is painted again next time.
    void repaintCells(const std::vector<std::pair<int, int>>& cells);
    // An image is on the terminal.
    bool shown() const { return shown_; }
    // The terminal shows the text of the cells over the image (kitty), not
    // the image over them (sixel).
    bool textOverImage() const { return style_ == GraphicsStyle::kitty; }
    // The bytes that take the image away (the cells under it are the
    // caller's to clear).
    std::string removal() const;

private:
    // The marked pixels of the canvas (mask_) in the bands' spans of columns.
    void sendSixel(const std::vector<std::pair<int, int>>& spans, std::string& out) const;
    void sendKitty(int x0, int y0, int x1, int y1, bool whole, std::string& out) const;

    GraphicsStyle style_;
    bool shown_ = false;
    ImageLayout layout_;
    int mode_ = -1;
    std::vector<std::uint8_t> sent_;    // the screen's pixels as last sent
    std::vector<std::uint8_t> canvas_;  // the image, PC colours
    std::vector<std::uint8_t> mask_;    // the pixels being sent
    std::vector<std::pair<int, int>> repaint_;
};

}  // namespace pc
