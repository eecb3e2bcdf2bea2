/*
 * Shows a pixel screen as a sixel or kitty image, with the screen's text as real characters over
 * it. layoutImage fits the picture into the cell area, and both the text placement and the painter
 * work from that one layout. The painter compares the pixel plane with the copy it sent last,
 * rescales only what changed into its canvas of PC colour numbers, and appends the escape
 * sequences to the caller's string. Canvas, sent copy, layout and mode live on between paints, so
 * a partial paint is right only after a whole one with the same layout and mode.
 */
#include "platform/terminal/terminal_image.hpp"

#include <algorithm>
#include <array>

#include "platform/model/cp437.hpp"
#include "platform/raster/palette.hpp"
#include "platform/terminal/terminal_graphics.hpp"

namespace pc {

namespace {

// Tiles of the screen that are sent again as a whole when a pixel of them
// changed: one text row high.
constexpr int tileWidth = 16;
// The image of the kitty protocol: one id of ours.
constexpr const char* kittyId = "1";
// Base64 bytes in one kitty command.
constexpr std::size_t kittyChunk = 4096;

// Codes 0 and 255 are blank in code page 437 too, so they separate words just as a space does.
bool blankText(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Blanks that may stand between the words of one run of text.
constexpr int runGap = 3;

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// Each three bytes become one 24-bit number, cut into four 6-bit digits: 77, 97, 110 gives "TWFu".
void appendBase64(std::string& out, const std::uint8_t* data, std::size_t size) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". The single byte
    // 77 becomes "TQ==": 77 >> 2 is 19 (T), and its low two bits shifted up give 16 (Q).
    if (i < size) {
        const unsigned v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += i + 1 < size ? digits[v >> 6 & 63] : '=';
        out += '=';
    }
}

// The canvas pixels [from, to) of the screen's pixels [x0, x1) along one axis.
std::pair<int, int> canvasSpan(int x0, int x1, int origin, int shown, int pixels) {
    // The start rounds down and the end rounds up, so a canvas pixel only partly over the range is
    // drawn again too. With 640 pixels shown on 500, the range 16 to 32 becomes 12 (from 12.5) to
    // 25.
    const int from = origin + static_cast<int>(static_cast<long>(x0) * shown / pixels);
    const int to = origin + static_cast<int>((static_cast<long>(x1) * shown + pixels - 1) / pixels);
    return {from, to};
}

}  // namespace

// Each axis takes the largest whole scale that fits and centres the picture in the rest. A 320 x
// 200 screen on 80 x 25 cells of 10 x 20 pixels has 800 x 500 to fill: both scales are 2, it shows
// as 640 x 400, with left 80 and top 50.
ImageLayout layoutImage(const ScreenGeometry& g, int cellWidth, int cellHeight, int columns,
                        int rows, int maxWidth, int maxHeight) {
    ImageLayout l;
    // Bounded, so that no product below overflows and the image stays small.
    l.cellWidth = std::clamp(cellWidth, 1, largestCellWidth);
    l.cellHeight = std::clamp(cellHeight, 1, largestCellHeight);
    l.columns = columns;
    l.rows = rows;
    l.width = columns * l.cellWidth;
    l.height = rows * l.cellHeight;
    // A limit of 0 or less means none. A limit cuts the image but not the cell size, so cells at
    // the right or bottom may then lie outside the image.
    if (maxWidth > 0) l.width = std::min(l.width, maxWidth);
    if (maxHeight > 0) l.height = std::min(l.height, maxHeight);
    const int pw = std::max(g.pixelWidth, 1), ph = std::max(g.pixelHeight, 1);
    // A scale of 0 means that the screen is larger than the image on this axis; it is then shrunk
    // to fill the axis exactly. The axes are decided apart, so one may be enlarged while the other
    // is shrunk.
    l.scaleX = l.width / pw;
    l.scaleY = l.height / ph;
    l.shownWidth = l.scaleX > 0 ? pw * l.scaleX : l.width;
    l.shownHeight = l.scaleY > 0 ? ph * l.scaleY : l.height;
    l.left = (l.width - l.shownWidth) / 2;
    l.top = (l.height - l.shownHeight) / 2;
    return l;
}

// Goes from text cell to screen pixel to image pixel to terminal cell. In the 800 x 500 layout
// above with 8 x 8 text cells, row 2, column 3 gives x = 80 + 24 * 2 = 128 and y = 50 + 20 * 2 =
// 90, which is terminal row 4, column 12.
std::pair<int, int> cellOverText(const ScreenGeometry& g, const ImageLayout& l, int row,
                                 int column) {
    const int pw = std::max(g.pixelWidth, 1), ph = std::max(g.pixelHeight, 1);
    // Text starts at the left of its cell; its row is the one over the
    // cell's middle.
    const long x = l.left + static_cast<long>(column) * g.cellWidth * l.shownWidth / pw;
    const long y =
        l.top + (static_cast<long>(row) * g.cellHeight + g.cellHeight / 2) * l.shownHeight / ph;
    return {std::clamp(static_cast<int>(y / l.cellHeight), 0, l.rows - 1),
            std::clamp(static_cast<int>(x / l.cellWidth), 0, l.columns - 1)};
}

// Every cell starts as an image cell, and only runs of text replace some of them. The frame must
// already have its size, and the layout should be the one given to paint, or text and picture
// drift apart.
void composeImageText(const Display& display, const ImageLayout& layout, TermFrame& frame) {
    const auto& g = display.geometry();
    TermCell image;
    image.ch = imageCell;
    image.fg = image.bg = 0;
    std::fill(frame.cells.begin(), frame.cells.end(), image);
    // Where the text drawn last on each terminal row ends.
    std::vector<int> rowEnd(static_cast<std::size_t>(frame.rows), 0);
    // The terminal row of each text row: the one over its middle, but where
    // the terminal has a row for each, every text row on a row of its own
    // and in order, however the image is scaled (never two joined, no
    // blank row lost).
    std::vector<int> rowOf(static_cast<std::size_t>(std::max(g.rows, 0)));
    for (int r = 0; r < g.rows; ++r)
        rowOf[static_cast<std::size_t>(r)] = cellOverText(g, layout, r, 0).first;
    // Going down, each row is pushed at least one below the row before it; going up again from the
    // bottom edge, rows are pulled back inside the frame. Text rows that fall on 1, 1, 2 of a
    // three-row frame become 1, 2, 3 and then 0, 1, 2. With fewer terminal rows than text rows
    // this cannot work, and rows may share one.
    if (frame.rows >= g.rows && g.rows > 0) {
        for (int r = 1; r < g.rows; ++r)
            rowOf[static_cast<std::size_t>(r)] = std::max(
                rowOf[static_cast<std::size_t>(r)], rowOf[static_cast<std::size_t>(r - 1)] + 1);
        rowOf.back() = std::min(rowOf.back(), frame.rows - 1);
        for (int r = g.rows - 2; r >= 0; --r)
            rowOf[static_cast<std::size_t>(r)] = std::min(
                rowOf[static_cast<std::size_t>(r)], rowOf[static_cast<std::size_t>(r + 1)] - 1);
    }
    for (int r = 0; r < g.rows; ++r) {
        int c = 0;
        while (c < g.columns) {
            if (blankText(display.cell(r, c).ch)) {
                ++c;
                continue;
            }
            // A run: text, and blanks between its words as long as the
            // next word follows within runGap of them (a label and its
            // number stay one line).
            int end = c + 1;
            for (;;) {
                while (end < g.columns && !blankText(display.cell(r, end).ch)) ++end;
                // Looks past the blanks before deciding, so end stays behind the last character
                // when the run stops. Blanks after a run therefore stay image cells.
                int next = end;
                while (next < g.columns && blankText(display.cell(r, next).ch)) ++next;
                if (next >= g.columns || next - end > runGap) break;
                end = next;
            }
            int tc = cellOverText(g, layout, r, c).second;
            const int tr = rowOf[static_cast<std::size_t>(r)];
            if (tr < frame.rows) {
                int& used = rowEnd[static_cast<std::size_t>(tr)];
                // Characters are packed one per terminal column, so a run can reach past the place
                // where the next one belongs. The later run then moves right instead of
                // overwriting it; what passes the right edge is cut off.
                tc = std::max(tc, used);
                for (int k = c; k < end && tc < frame.columns; ++k, ++tc) {
                    const Cell cell = display.cell(r, k);
                    TermCell& t = frame.at(tr, tc);
                    // Drops the image mark and its colours; a blank inside the run becomes an
                    // ordinary space on black.
                    t = TermCell{};
                    t.ch = blankText(cell.ch) ? U' ' : cp437ToUnicode(cell.ch);
                    t.fg = static_cast<std::uint8_t>(pixelTextColour(g, cell.attr));
                }
                used = tc;
            }
            c = end;
        }
    }
    frame.cursorRow = 0;
    frame.cursorColumn = 0;
    frame.cursorVisible = false;
    frame.cursorShape = cursorShapeFor(display.cursorStart(), display.cursorEnd());
}

// The pairs are (row, column) of terminal cells. They wait here until the next paint, which sends
// those parts of the image again even if no pixel changed, and then empties the list.
void ImagePainter::repaintCells(const std::vector<std::pair<int, int>>& cells) {
    repaint_.insert(repaint_.end(), cells.begin(), cells.end());
}

// Kitty keeps images under an id, so ours can be deleted with its data; q=2 keeps the terminal
// from answering into our input. The sixel style has no such id and gets an empty string.
std::string ImagePainter::removal() const {
    if (style_ == GraphicsStyle::kitty)
        return std::string("\x1b_Ga=d,d=I,i=") + kittyId + ",q=2\x1b\\";
    return {};
}

// Compares with what the last paint stored, so a caller who wants to know must ask before calling
// paint. Columns and rows are not compared, only what decides where pixels land.
bool ImagePainter::paintsWhole(const Display& display, const ImageLayout& layout) const {
    const bool sameLayout =
        shown_ && mode_ == display.geometry().mode && layout_.width == layout.width &&
        layout_.height == layout.height && layout_.left == layout.left &&
        layout_.top == layout.top && layout_.shownWidth == layout.shownWidth &&
        layout_.shownHeight == layout.shownHeight && layout_.cellWidth == layout.cellWidth &&
        layout_.cellHeight == layout.cellHeight;
    return !sameLayout;
}

// Works in three steps: collect the changed rectangles, bring the canvas up to date under them,
// then send them in the current style. Both out and painted are appended to, never cleared. When
// nothing changed, neither is touched.
void ImagePainter::paint(const Display& display, const ImageLayout& layout, std::string& out,
                         std::vector<CellRect>& painted) {
    const auto& g = display.geometry();
    const int pw = g.pixelWidth, ph = g.pixelHeight;
    const std::uint8_t* const pixels = display.pixels();
    const std::size_t planeSize = static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph);
    const bool whole = paintsWhole(display, layout);
    // Has to follow the paintsWhole call, which needs the old layout and mode. The send methods
    // read the new layout from here.
    layout_ = layout;
    mode_ = g.mode;
    const int W = layout.width, H = layout.height;
    if (whole) {
        // The canvas and the sent copy take their sizes here and keep them until the next whole
        // paint, so the partial path can index both without checks.
        canvas_.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0);
        sent_.assign(pixels, pixels + planeSize);
    }

    // The canvas rectangles to send: [x0, x1) x [y0, y1).
    struct Rect {
        int x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    // Turns a rectangle of screen pixels into canvas pixels, clipped to the image.
    auto sourceRect = [&](int sx0, int sy0, int sx1, int sy1) {
        const auto [x0, x1] = canvasSpan(sx0, sx1, layout.left, layout.shownWidth, pw);
        const auto [y0, y1] = canvasSpan(sy0, sy1, layout.top, layout.shownHeight, ph);
        rects.push_back({std::max(x0, 0), std::max(y0, 0), std::min(x1, W), std::min(y1, H)});
    };
    if (whole) {
        rects.push_back({0, 0, W, H});
        // The screen's pixels into the canvas (below, for all of it).
    } else {
        // Tiles are compared one text row high, and neighbouring dirty tiles join into one
        // rectangle. A changed pixel at (100, 50) with 8-line cells marks x 96 to 112, y 48 to 56;
        // in the 800 x 500 layout above that is canvas x 272 to 304, y 146 to 162.
        const int band = std::max(g.cellHeight, 1);
        for (int ty = 0; ty < ph; ty += band) {
            const int ty1 = std::min(ty + band, ph);
            int runStart = -1;
            // The extra step at tx == pw is never dirty and so closes a run that reaches the right
            // edge. This counts on a width that is a multiple of tileWidth, as 320 and 640 are.
            for (int tx = 0; tx <= pw; tx += tileWidth) {
                bool dirty = false;
                if (tx < pw) {
                    const int tx1 = std::min(tx + tileWidth, pw);
                    for (int y = ty; y < ty1 && !dirty; ++y) {
                        const std::size_t at = static_cast<std::size_t>(y) * pw;
                        dirty = !std::equal(pixels + at + tx, pixels + at + tx1,
                                            sent_.begin() + static_cast<long>(at + tx));
                    }
                }
                if (dirty && runStart < 0) runStart = tx;
                if (!dirty && runStart >= 0) {
                    sourceRect(runStart, ty, std::min(tx, pw), ty1);
                    // Only the tiles being sent are copied, which keeps sent_ equal to what the
                    // terminal has been given.
                    for (int y = ty; y < ty1; ++y) {
                        const std::size_t at = static_cast<std::size_t>(y) * pw;
                        std::copy(pixels + at + runStart, pixels + at + std::min(tx, pw),
                                  sent_.begin() + static_cast<long>(at + runStart));
                    }
                    runStart = -1;
                }
            }
        }
        // These cells are drawn from the current pixels, and sent_ needs no change for them:
        // differing tiles were already dealt with above.
        for (const auto& [r, c] : repaint_)
            rects.push_back({std::max(c * layout.cellWidth, 0), std::max(r * layout.cellHeight, 0),
                             std::min((c + 1) * layout.cellWidth, W),
                             std::min((r + 1) * layout.cellHeight, H)});
    }
    // A whole paint covers the waiting cells as well, so the list is emptied either way.
    repaint_.clear();
    // Cells outside a limited image come out empty or reversed after clipping. They must go, since
    // the code below takes widths and heights to be positive.
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }),
                rects.end());
    if (rects.empty()) return;

    // The canvas where it is sent: each of its pixels the most frequent
    // colour other than 0 of the screen's pixels under it.
    std::vector<int> fromX(static_cast<std::size_t>(W) + 1, -1),
        fromY(static_cast<std::size_t>(H) + 1, -1);
    // Gives the first screen pixel under a canvas pixel, or -1 in the border around the picture.
    // The tables have one entry more than the canvas so that end can look at the next pixel.
    auto source = [](int at, int origin, int shown, int pixels) {
        if (at < origin || at >= origin + shown) return -1;
        return static_cast<int>(static_cast<long>(at - origin) * pixels / shown);
    };
    for (int x = 0; x <= W; ++x)
        fromX[static_cast<std::size_t>(x)] = source(x, layout.left, layout.shownWidth, pw);
    for (int y = 0; y <= H; ++y)
        fromY[static_cast<std::size_t>(y)] = source(y, layout.top, layout.shownHeight, ph);
    // The end of the screen pixels under a canvas pixel, always at least one past the start. With
    // 640 pixels on 500, canvas pixel 3 starts at 3 and pixel 4 at 5, so pixel 3 covers two; where
    // the axis is enlarged, neighbours share a start and each covers one.
    auto end = [](const std::vector<int>& from, int at, int pixels) {
        const int next = from[static_cast<std::size_t>(at) + 1];
        return next < 0 ? pixels : std::max(next, from[static_cast<std::size_t>(at)] + 1);
    };
    // Looks up every possible pixel byte once, so the enlarged path below needs no call per pixel.
    std::array<std::uint8_t, 256> shade{};
    for (int c = 0; c < 256; ++c)
        shade[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(pixelColour(g, c & 15));
    const bool enlarged = layout.scaleX > 0 && layout.scaleY > 0;
    for (const Rect& r : rects) {
        for (int y = r.y0; y < r.y1; ++y) {
            const int sy = fromY[static_cast<std::size_t>(y)];
            std::uint8_t* row = &canvas_[static_cast<std::size_t>(y) * W];
            // Rows in the border above or below the picture have sy < 0 and take the general path,
            // which fills them with 0.
            if (enlarged && sy >= 0) {
                // Nearest neighbour: one point of the screen for each pixel.
                const std::uint8_t* const source = pixels + static_cast<std::size_t>(sy) * pw;
                for (int x = r.x0; x < r.x1; ++x) {
                    const int sx = fromX[static_cast<std::size_t>(x)];
                    row[x] = sx < 0 ? 0 : shade[source[sx]];
                }
                continue;
            }
            for (int x = r.x0; x < r.x1; ++x) {
                const int sx = fromX[static_cast<std::size_t>(x)];
                if (sx < 0 || sy < 0) {
                    row[x] = 0;
                    continue;
                }
                const int sx1 = end(fromX, x, pw), sy1 = end(fromY, y, ph);
                int colour = pixels[static_cast<std::size_t>(sy) * pw + sx];
                // A single pixel keeps its colour; a larger block is put to a vote without colour
                // 0, so 0, 0, 0, 3 gives 3. On a tie the lower colour number wins.
                if (sx1 - sx > 1 || sy1 - sy > 1) {
                    std::array<int, 16> n{};
                    for (int yy = sy; yy < sy1; ++yy)
                        for (int xx = sx; xx < sx1; ++xx)
                            ++n[pixels[static_cast<std::size_t>(yy) * pw + xx] & 15];
                    // A point survives the scaling down.
                    colour = 0;
                    for (std::size_t c = 1; c < n.size(); ++c)
                        if (n[c] > 0 && (colour == 0 || n[c] > n[static_cast<std::size_t>(colour)]))
                            colour = static_cast<int>(c);
                }
                row[x] = static_cast<std::uint8_t>(pixelColour(g, colour));
            }
        }
        // Reports the rectangle in terminal cells as top, left, bottom, right, rounded outward so
        // that partly covered cells count. Canvas x 272 to 304, y 146 to 162 with 10 x 20 cells
        // gives rows 7 to 9 and columns 27 to 31, the ends excluded.
        painted.push_back({r.y0 / layout.cellHeight, r.x0 / layout.cellWidth,
                           (r.y1 + layout.cellHeight - 1) / layout.cellHeight,
                           (r.x1 + layout.cellWidth - 1) / layout.cellWidth});
    }

    if (style_ == GraphicsStyle::sixel) {
        // What is sent: the rectangles (kept marked only while it is sent).
        mask_.resize(static_cast<std::size_t>(W) * H);
        // Between paints the mask is all 0, and its size changes only along with the layout, which
        // makes the paint a whole one.
        if (whole) std::fill(mask_.begin(), mask_.end(), 0);
        for (const Rect& r : rects)
            for (int y = r.y0; y < r.y1; ++y)
                std::fill(mask_.begin() + static_cast<long>(y) * W + r.x0,
                          mask_.begin() + static_cast<long>(y) * W + r.x1, 1);
        // Images at the top left of the terminal, never scrolling it.
        if (whole) out += "\x1b[?80h";
        std::vector<std::pair<int, int>> spans;  // of each band: the columns sent
        for (const Rect& r : rects) {
            // A band is six pixel rows, the height of one sixel. New bands start as {W, 0}, an
            // empty span that the min and max below can widen; a rectangle ending at y = 162 needs
            // 27 bands.
            spans.resize(std::max(spans.size(), static_cast<std::size_t>((r.y1 + 5) / 6)), {W, 0});
            for (int band = r.y0 / 6; band * 6 < r.y1; ++band) {
                auto& [x0, x1] = spans[static_cast<std::size_t>(band)];
                x0 = std::min(x0, r.x0);
                x1 = std::max(x1, r.x1);
            }
        }
        sendSixel(spans, out);
        // Takes the marks off again, or the next partial paint would send these pixels once more.
        for (const Rect& r : rects)
            for (int y = r.y0; y < r.y1; ++y)
                std::fill(mask_.begin() + static_cast<long>(y) * W + r.x0,
                          mask_.begin() + static_cast<long>(y) * W + r.x1, 0);
    } else {
        if (whole) {
            // Deletes the old image first, as its size or place may differ from the new one.
            out += removal();
            sendKitty(0, 0, W, H, true, out);
        } else {
            for (const Rect& r : rects) sendKitty(r.x0, r.y0, r.x1, r.y1, false, out);
        }
    }
    // Set only after something was sent; until then paintsWhole keeps asking for a whole paint.
    shown_ = true;
}

// Writes each band once per colour used in it, returning to the band's left edge between colours.
// Pixels outside the mask are in no colour's pass, and the sequence opens with background mode 1,
// which leaves them as they are on the terminal. That is what makes a partial update possible.
void ImagePainter::sendSixel(const std::vector<std::pair<int, int>>& spans,
                             std::string& out) const {
    const int W = layout_.width, H = layout_.height;
    const std::vector<std::uint8_t>& mask = mask_;
    // The colours of each band, and of all.
    std::vector<unsigned> bandColours(spans.size(), 0);
    unsigned used = 0;
    int firstBand = -1, lastBand = -1;
    for (std::size_t band = 0; band < spans.size(); ++band) {
        const auto [x0, x1] = spans[band];
        if (x0 >= x1) continue;
        if (firstBand < 0) firstBand = static_cast<int>(band);
        lastBand = static_cast<int>(band);
        for (int y = static_cast<int>(band) * 6; y < std::min(static_cast<int>(band) * 6 + 6, H);
             ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * W;
            // Colours are gathered as bits of an unsigned, which relies on the canvas holding PC
            // colour numbers 0 to 15 only.
            for (int x = x0; x < x1; ++x)
                if (mask[at + x]) bandColours[band] |= 1u << canvas_[at + x];
        }
        used |= bandColours[band];
    }
    if (firstBand < 0) return;
    // Where the terminal has no image mode of its own the image starts at
    // the cursor: at the top left too.
    out += "\x1b[H\x1bP9;1;0q\"1;1;";
    appendNumber(out, W);
    out += ';';
    // The declared height ends with the last band sent, cut at the image's edge, so a change near
    // the top does not claim the full height.
    appendNumber(out, std::min((lastBand + 1) * 6, H));
    for (int c = 0; c < 16; ++c) {
        if (!(used & (1u << c))) continue;
        const auto rgb = pcRgb(c);
        out += '#';
        appendNumber(out, c);
        out += ";2";
        for (const auto v : rgb) {
            out += ';';
            // Sixel colour parts are percentages: 170 becomes (17000 + 127) / 255 = 67, and 255
            // becomes 100.
            appendNumber(out, (v * 100 + 127) / 255);
        }
    }
    auto emit = [&](char ch, int count) {
        if (count <= 0) return;
        // A repeat takes at least three characters ("!4~"), so it saves nothing before a count of
        // four.
        if (count > 3) {
            out += '!';
            appendNumber(out, count);
            out += ch;
        } else {
            out.append(static_cast<std::size_t>(count), ch);
        }
    };
    // Each '-' moves down one band, which skips the unchanged bands at the top without drawing
    // them.
    out.append(static_cast<std::size_t>(firstBand), '-');
    for (int band = firstBand; band <= lastBand; ++band) {
        // A band without changes between two others still needs its '-', or everything below it
        // would move up.
        if (band > firstBand) out += '-';
        const int top = band * 6, bottom = std::min(top + 6, H);
        const auto [x0, x1] = spans[static_cast<std::size_t>(band)];
        const unsigned colours = bandColours[static_cast<std::size_t>(band)];
        bool first = true;
        for (int c = 0; c < 16; ++c) {
            if (!(colours & (1u << c))) continue;
            if (!first) out += '$';
            first = false;
            out += '#';
            appendNumber(out, c);
            // Runs of one sixel; the blanks at the end need not be sent.
            std::vector<std::pair<char, int>> runs;
            // '?' is a sixel with no dots; this run only moves the position right to where the
            // span begins.
            if (x0 > 0) runs.push_back({'?', x0});
            for (int x = x0; x < x1; ++x) {
                unsigned bits = 0;
                for (int y = top; y < bottom; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * W + x;
                    // The top pixel is the lowest bit. Dots in the first and third row give 1 + 4
                    // = 5, and '?' + 5 is 'D'; all six give '~'.
                    if (mask[at] && canvas_[at] == c) bits |= 1u << (y - top);
                }
                const char ch = static_cast<char>('?' + bits);
                if (!runs.empty() && runs.back().first == ch) {
                    ++runs.back().second;
                } else {
                    runs.push_back({ch, 1});
                }
            }
            if (!runs.empty() && runs.back().first == '?') runs.pop_back();
            for (const auto& [ch, count] : runs) emit(ch, count);
        }
    }
    out += "\x1b\\";
}

// Sends a rectangle of the canvas as 24-bit RGB. The partial form edits the image already held
// under our id, so a whole one must have gone out before it.
void ImagePainter::sendKitty(int x0, int y0, int x1, int y1, bool whole, std::string& out) const {
    const int W = layout_.width;
    const int w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    std::size_t k = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto c = pcRgb(canvas_[static_cast<std::size_t>(y) * W + x]);
            rgb[k++] = c[0];
            rgb[k++] = c[1];
            rgb[k++] = c[2];
        }
    std::string data;
    appendBase64(data, rgb.data(), rgb.size());
    std::string keys;
    if (whole) {
        // At the top left cell, under the text, the cursor left where it was.
        out += "\x1b[H";
        keys = std::string("a=T,i=") + kittyId + ",p=1,f=24,C=1,z=-1,q=2,s=" + std::to_string(w) +
               ",v=" + std::to_string(h);
    } else {
        // a=f with r=1 changes the image's first frame in place; x and y are image pixels, not
        // cells, so the cursor plays no part.
        keys = std::string("a=f,r=1,i=") + kittyId + ",f=24,q=2,x=" + std::to_string(x0) +
               ",y=" + std::to_string(y0) + ",s=" + std::to_string(w) + ",v=" + std::to_string(h);
    }
    // The keys go only into the first command, and m=1 says that more data follows. A 100 x 20
    // rectangle is 6000 bytes or 8000 digits, sent as 4096 and 3904. The chunk size must stay a
    // multiple of 4, so that no base64 group is split.
    for (std::size_t at = 0; at < data.size() || at == 0; at += kittyChunk) {
        const bool last = at + kittyChunk >= data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += keys;
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kittyChunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
}

}  // namespace pc
