// Drawing the display on an xterm-compatible terminal: the display is first
// composed into a grid of terminal cells (a TermFrame), and the renderer turns
// the difference between the frame drawn last and the new one into escape
// sequences. Pure: nothing here writes to the terminal.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/display.hpp"
#include "platform/terminal/graphics_style.hpp"
#include "platform/model/charset.hpp"
#include "platform/terminal/terminal_frame.hpp"
#include "platform/terminal/terminal_image.hpp"

namespace pc {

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
    // Glyphs are written in the terminal's character set: UTF-8, or a
    // single-byte set with the line-drawing set and stand-ins (see
    // glyphIn), which a draw always leaves in the ASCII set.
    explicit TerminalRenderer(CursorControl control = CursorControl::decscusr,
                              Charset charset = Charset::utf8)
        : control_(control), charset_(charset) {}

    // Appends the bytes that bring the terminal from the frame drawn last to
    // this one: changed cells only, colour changes only where the colour
    // changes, then the cursor. Image cells (imageCell) are left alone. Cells beyond clipColumns x
    // clipRows (a terminal smaller than the frame) are left out.
    void draw(const TermFrame& frame, std::string& out, int clipColumns = 1 << 14,
              int clipRows = 1 << 14);
    // The terminal's contents, colours and cursor are unknown (it was
    // cleared, resized, or written to by someone else): the next draw sends
    // everything.
    void invalidate();
    // Someone else moved the terminal's cursor (an image was sent); it may
    // show it again too (mlterm does after every sixel image).
    void cursorMoved() {
        row_ = column_ = -1;
        cursorShown_.reset();
    }
    // Blanks these cells (black) where text left an image that shows under
    // text (kitty): they show the image again.
    void blankImageCells(const std::vector<std::pair<int, int>>& cells, std::string& out);
    // The cells that showed something else and show the image in the next
    // frame: the image must be put back there.
    std::vector<std::pair<int, int>> uncovered(const TermFrame& next) const;
    // The image was painted over these cells (top, left, bottom, right,
    // bottom and right exclusive): what they show is drawn again.
    void forgetCells(int top, int left, int bottom, int right);

    // The sequence that sets the cursor shape.
    std::string cursorShapeSequence(CursorShape shape) const;
    // The sequence that puts the terminal's cursor shape back to its default.
    std::string cursorResetSequence() const;

private:
    void moveTo(int row, int column, std::string& out);
    void setPen(const TermCell& cell, std::string& out);
    void appendGlyph(std::string& out, char32_t ch);

    CursorControl control_;
    Charset charset_;
    bool lineDrawing_ = false;  // the line-drawing set is chosen
    std::optional<TermFrame> last_;
    std::optional<TermCell> pen_;  // colours in force on the terminal
    int row_ = -1, column_ = -1;   // where the terminal's cursor is; -1 unknown
    std::optional<bool> cursorShown_;
    std::optional<CursorShape> shape_;
};

// A pixel screen as an image (sixel or kitty): what changed of the image,
// then the text over it, drawn again where the image was painted over it.
void drawImageScreen(const Display& display, const ImageLayout& layout, ImagePainter& painter,
                     TerminalRenderer& renderer, std::string& out, int clipColumns = 1 << 14,
                     int clipRows = 1 << 14);

// The SGR parameter for a PC colour as foreground or background.
int sgrForeground(int pcColour);
int sgrBackground(int pcColour);

}  // namespace pc
