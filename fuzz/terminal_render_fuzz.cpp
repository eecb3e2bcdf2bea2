// The terminal renderer. Screens made from the input (any bytes and
// attributes in the cells, pixels, cursor, mode, terminal size and character
// set) are drawn one after another, sometimes on a terminal that was cleared
// meanwhile. The bytes sent are read by a strict model of an xterm-compatible
// terminal that knows only the sequences the renderer means to send and the
// glyphs it may print: no other escape sequence, no control byte, no
// character outside the glyph set, and every drawing ends in the ASCII set.
// Some screens are sorvek's listing of file names from the input.
// After every drawing the model terminal must show the frame: every cell's
// glyph (in a single-byte set, the one glyphIn chooses) and colours, and the
// cursor. Pixel screens are sometimes sent as sixel or kitty images, read by
// a strict model of such a terminal (only the painter's own sequences, its
// colours, its base64): every pixel of the image must be the screen's point
// under it, and the text stays in the cells.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "platform/model/cp437.hpp"
#include "platform/model/display.hpp"
#include "platform/model/dosfs.hpp"
#include "platform/machine.hpp"
#include "platform/raster/palette.hpp"
#include "platform/script/script_backend.hpp"
#include "platform/model/charset.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/terminal/terminal_image.hpp"
#include "platform/terminal/terminal_image_model.hpp"
#include "platform/terminal/terminal_query.hpp"
#include "platform/terminal/terminal_render.hpp"
#include "sorvek/services/console.hpp"
#include "sorvek/services/files.hpp"
#include "testkit/process.hpp"

namespace {

using pc::TermCell;
using pc::TermFrame;

// Lies above anything print can store: a decoded glyph stays below 0x10000 and a marked byte below
// 0x10100, so a drawn cell cannot hold it.
constexpr char32_t unknown = 0xFFFFFFFEu;  // a cell the renderer never drew

// The table is built on the first call from the 256 code page characters and the 256 braille
// patterns, and then kept.
bool glyph(char32_t cp) {
    static const std::vector<bool> glyphs = [] {
        std::vector<bool> g(0x10000);
        for (int b = 0; b < 256; ++b) g[pc::cp437ToUnicode(static_cast<std::uint8_t>(b))] = true;
        for (char32_t c = 0x2800; c <= 0x28FF; ++c) g[c] = true;  // braille
        return g;
    }();
    // The size test must come first: a four-byte UTF-8 character can decode to 0x10000 or more,
    // past the end of the table.
    return cp < glyphs.size() && glyphs[cp];
}

// An xterm-compatible terminal with autowrap off, as the back end sets it.
class ModelTerminal {
public:
    // Both sizes must be at least 1, since scramble divides by them. Starting with unknown cells
    // forces the first drawing to paint the whole frame.
    ModelTerminal(int columns, int rows, pc::Charset charset)
        : columns_(columns), rows_(rows), charset_(charset) {
        scramble(0);
    }

    // Cleared by someone else: what it shows, its colours and cursor are
    // unknown to the renderer.
    void scramble(unsigned seed) {
        // A printed cell has colours from 0 to 15, so -2 marks a cell the renderer skipped, and
        // shows reports it.
        cells_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{unknown, -2, -2, false});
        fg_ = bg_ = -2;
        // The seed gives a state the renderer cannot foresee: 100 on 80 by 25 means no blinking,
        // row 0 and column 14. The chosen character set stays, since read accepts only drawings
        // that end in ASCII.
        blink_ = seed & 1;
        row_ = static_cast<int>(seed % static_cast<unsigned>(rows_));
        column_ = static_cast<int>(seed / 7 % static_cast<unsigned>(columns_));
        // An empty optional differs from both true and false, so the renderer must send the
        // visibility again, and the shape too if the cursor is visible.
        shown_.reset();
        shape_.reset();
    }

    // Reads the bytes; the first thing the renderer should not have sent.
    std::optional<std::string> read(const std::string& bytes) {
        // The offset is always at the start of a character or sequence here; escape moves it past
        // the whole sequence when it succeeds.
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                if (auto bad = escape(bytes, i)) return bad;
                continue;
            }
            // In UTF-8 the bytes 0x80 to 0x9F also occur inside characters, but the loop below
            // takes those, so here they can only be stray control bytes.
            if (b < 0x20 || b == 0x7f || (b >= 0x80 && b < 0xA0))
                return "a control byte at " + std::to_string(i);
            // Reset alone is not enough before text: after "ESC[0m" both colours are -1, and a
            // letter is refused until a foreground and a background have been set.
            if (fg_ < 0 || bg_ < 0) return "a character drawn in the terminal's own colours";
            if (charset_ != pc::Charset::utf8) {
                // Bytes below 0x80 are taken as they are; only the upper half depends on the
                // character set.
                if (b >= 0x80 && !pc::unicodeOfByte(charset_, b))
                    return "a byte the character set does not have at " + std::to_string(i);
                print(singleByte(static_cast<char>(b), lineDrawing_));
                ++i;
                continue;
            }
            char32_t cp = 0;
            std::size_t need = 0;
            if (b < 0x80) {
                cp = b;
                need = 1;
            } else if (b >= 0xC2 && b <= 0xDF) {
                // Lead bytes start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms
                // of ASCII characters.
                cp = b & 0x1F;
                need = 2;
            } else if (b >= 0xE0 && b <= 0xEF) {
                cp = b & 0x0F;
                need = 3;
            } else if (b >= 0xF0 && b <= 0xF4) {
                cp = b & 0x07;
                need = 4;
            } else {
                return "a byte that starts no UTF-8 character at " + std::to_string(i);
            }
            // Checked before the continuation bytes are read, so the loop below stays inside the
            // string.
            if (i + need > bytes.size()) return "a UTF-8 character cut off at " + std::to_string(i);
            for (std::size_t k = 1; k < need; ++k) {
                const auto c = static_cast<unsigned char>(bytes[i + k]);
                if ((c & 0xC0) != 0x80) return "a broken UTF-8 character at " + std::to_string(i);
                // Each continuation byte adds six bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588,
                // the full block.
                cp = cp << 6 | (c & 0x3F);
            }
            if (!glyph(cp)) return "a character that is no glyph at " + std::to_string(i);
            print(cp);
            i += need;
        }
        // The chosen set outlasts a drawing, so letters printed later would come out as
        // line-drawing characters.
        if (lineDrawing_) return "a drawing that leaves the line-drawing set chosen";
        return std::nullopt;
    }

    // What a frame's character looks like on this terminal.
    char32_t shown(char32_t cp) const {
        // The frame holds Unicode, while a single-byte model stores the byte and its set. Both
        // sides are brought to the model's form before they are compared.
        if (charset_ == pc::Charset::utf8) return cp;
        const pc::TermGlyph g = pc::glyphIn(charset_, cp);
        return singleByte(g.byte, g.lineDrawing);
    }

    // The model shows the frame where the terminal has room for it.
    std::optional<std::string> shows(const TermFrame& frame) const {
        const int rows = std::min(rows_, frame.rows), columns = std::min(columns_, frame.columns);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const TermCell& want = frame.at(r, c);
                if (want.ch == pc::imageCell) continue;
                const Cell& got = cells_[static_cast<std::size_t>(r * columns_ + c)];
                if (got.ch != shown(want.ch) || got.fg != want.fg || got.bg != want.bg ||
                    got.blink != want.blink)
                    return "cell " + std::to_string(r) + "," + std::to_string(c) + " shows " +
                           std::to_string(got.ch) + " in " + std::to_string(got.fg) + "/" +
                           std::to_string(got.bg) + (got.blink ? " blinking" : "") + ", not " +
                           std::to_string(want.ch) + " in " + std::to_string(want.fg) + "/" +
                           std::to_string(want.bg) + (want.blink ? " blinking" : "");
            }
        }
        if (shown_ != frame.cursorVisible) return "the cursor's visibility";
        if (frame.cursorVisible) {
            if (shape_ != frame.cursorShape) return "the cursor's shape";
            if (frame.cursorRow < rows_ && frame.cursorColumn < columns_ &&
                (row_ != frame.cursorRow || column_ != frame.cursorColumn))
                return "the cursor at " + std::to_string(row_) + "," + std::to_string(column_) +
                       ", not " + std::to_string(frame.cursorRow) + "," +
                       std::to_string(frame.cursorColumn);
        }
        return std::nullopt;
    }

    void setControl(pc::CursorControl control) { control_ = control; }
    // Images are read into this model (nullptr: none may come).
    void setImages(pc::ImageModel* images, bool sixel) {
        images_ = images;
        sixel_ = sixel;
    }

private:
    // A byte of a single-byte set, marked when it is of the line-drawing set.
    static char32_t singleByte(char byte, bool lineDrawing) {
        // Bit 16 keeps the sets apart: 'q' is 0x71 as a letter and 0x10071 as a line. The cast to
        // unsigned char stops a byte such as 0xE9 from being sign-extended where char is signed.
        return static_cast<unsigned char>(byte) | (lineDrawing ? 0x10000u : 0u);
    }

    struct Cell {
        char32_t ch;
        int fg, bg;
        bool blink;
    };

    void print(char32_t cp) {
        // Without autowrap the cursor stays in the last column: on 80 columns, anything printed
        // after column 79 overwrites that same cell.
        cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = Cell{cp, fg_, bg_, blink_};
        if (column_ < columns_ - 1) ++column_;
    }

    // ANSI colour order to the PC's.
    static int pcColour(int ansi) {
        // Red and blue change places, and with them yellow and cyan: SGR 33 gives 6, and SGR 94
        // gives 1 + 8 = 9.
        static constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return order[ansi];
    }

    std::optional<std::string> escape(const std::string& b, std::size_t& i) {
        const std::size_t start = i;
        auto bad = [&] { return "an unknown sequence " + fuzzing::escaped(b.substr(start, 12)); };
        if (i + 2 < b.size() && b[i + 1] == '(' && charset_ != pc::Charset::utf8 &&
            (b[i + 2] == '0' || b[i + 2] == 'B')) {
            lineDrawing_ = b[i + 2] == '0';  // G0: the line-drawing set or ASCII
            i += 3;
            return std::nullopt;
        }
        if (i + 1 < b.size() && (b[i + 1] == 'P' || b[i + 1] == '_')) {
            if (!images_ || (b[i + 1] == 'P') != sixel_) return bad();
            if (auto wrong = images_->read(b, i))
                return "an image the painter should not send: " + *wrong;
            return std::nullopt;
        }
        if (i + 1 >= b.size() || b[i + 1] != '[') return bad();
        i += 2;
        bool privateMark = false;
        if (i < b.size() && b[i] == '?') {
            privateMark = true;
            ++i;
        }
        std::vector<int> params;
        bool any = false;
        int value = 0;
        for (; i < b.size(); ++i) {
            const char c = b[i];
            if (c >= '0' && c <= '9') {
                value = std::min(value * 10 + (c - '0'), 100000);
                any = true;
            } else if (c == ';') {
                params.push_back(any ? value : -1);
                value = 0;
                any = false;
            } else {
                break;
            }
        }
        if (i >= b.size()) return bad();
        params.push_back(any ? value : -1);
        const char final = b[i++];
        const bool single = params.size() == 1;
        if (privateMark) {
            if (final == 'l' && single && params[0] == 25) {
                shown_ = false;
            } else if (final == 'h' && single && params[0] == 25) {
                shown_ = true;
            } else if (final == 'h' && single && params[0] == 80 && images_ && sixel_) {
                // sixel images at the top left, never scrolling
            } else if (final == 'c' && single && control_ == pc::CursorControl::linuxConsole &&
                       (params[0] == 6 || params[0] == 2)) {
                shape_ = params[0] == 6 ? pc::CursorShape::block : pc::CursorShape::underline;
            } else {
                return bad();
            }
            return std::nullopt;
        }
        if (final == ' ') {
            if (i >= b.size() || b[i++] != 'q' || !single ||
                control_ != pc::CursorControl::decscusr || (params[0] != 1 && params[0] != 3))
                return bad();
            shape_ = params[0] == 1 ? pc::CursorShape::block : pc::CursorShape::underline;
            return std::nullopt;
        }
        if (final == 'J' && single && params[0] == 2 && images_) {
            // Before a new image: every cell blank in the colours in force.
            std::fill(cells_.begin(), cells_.end(), Cell{U' ', fg_, bg_, blink_});
            return std::nullopt;
        }
        if (final == 'H') {
            if (single && params[0] == -1) {
                row_ = column_ = 0;
                return std::nullopt;
            }
            if (params.size() != 2 || params[0] < 1 || params[1] < 1 || params[0] > rows_ ||
                params[1] > columns_)
                return "a cursor move off the terminal " +
                       fuzzing::escaped(b.substr(start, i - start));
            row_ = params[0] - 1;
            column_ = params[1] - 1;
            return std::nullopt;
        }
        if (final == 'm') {
            for (const int p : params) {
                if (p == 0) {
                    fg_ = bg_ = -1;  // the terminal's own colours
                    blink_ = false;
                } else if (p == 5 || p == 25) {
                    blink_ = p == 5;
                } else if (p >= 30 && p <= 37) {
                    fg_ = pcColour(p - 30);
                } else if (p >= 90 && p <= 97) {
                    fg_ = pcColour(p - 90) + 8;
                } else if (p >= 40 && p <= 47) {
                    bg_ = pcColour(p - 40);
                } else if (p >= 100 && p <= 107) {
                    bg_ = pcColour(p - 100) + 8;
                } else {
                    return bad();
                }
            }
            return std::nullopt;
        }
        return bad();
    }

    int columns_, rows_;
    pc::Charset charset_;
    bool lineDrawing_ = false;
    std::vector<Cell> cells_;
    int fg_ = -2, bg_ = -2;  // -1: the terminal's own; -2: unknown
    bool blink_ = false;
    int row_ = 0, column_ = 0;
    std::optional<bool> shown_;
    std::optional<pc::CursorShape> shape_;
    pc::CursorControl control_ = pc::CursorControl::decscusr;
    pc::ImageModel* images_ = nullptr;
    bool sixel_ = false;
};

// The colour of the image at (x, y): the screen's point there, scaled as the
// painter scales (nearest neighbour up; down, the most frequent colour other
// than 0 of the points that fall into the pixel), black round the screen.
int expectedColour(const pc::Display& d, const pc::ImageLayout& l, int x, int y) {
    const auto& g = d.geometry();
    const int pw = g.pixelWidth, ph = g.pixelHeight;
    if (x < l.left || x >= l.left + l.shownWidth || y < l.top || y >= l.top + l.shownHeight)
        return 0;
    auto range = [](int at, int origin, int shown, int pixels) {
        const int from = static_cast<int>(static_cast<long>(at - origin) * pixels / shown);
        const int to = static_cast<int>(static_cast<long>(at - origin + 1) * pixels / shown);
        return std::pair<int, int>{from, std::max(to, from + 1)};
    };
    const auto [x0, x1] = range(x, l.left, l.shownWidth, pw);
    const auto [y0, y1] = range(y, l.top, l.shownHeight, ph);
    int n[16] = {};
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) ++n[d.pixel(xx, yy) & 15];
    int colour = 0;
    for (int c = 1; c < 16; ++c)
        if (n[c] > 0 && (colour == 0 || n[c] > n[colour])) colour = c;
    return pc::pixelColour(g, colour);
}

std::uint32_t rgbOf(int pc, bool sixel) {
    std::uint32_t out = 0;
    for (const auto c : pc::pcRgb(pc)) {
        int v = c;
        if (sixel) v = ((c * 100 + 127) / 255 * 255 + 50) / 100;  // in per cent and back
        out = out << 8 | static_cast<std::uint32_t>(v);
    }
    return out;
}

// A pixel screen costs a hundred text screens to compose: one in eight.
int someMode(fuzzing::Input& in) {
    static constexpr int graphics[] = {1, 2, 7, 8, 9, 10, 11, 12};
    return in.below(8) == 0 ? graphics[in.below(std::size(graphics))] : 0;
}

// Makes one change to the screen. The input picks both the kind and its values, so the same bytes
// give the same edit.
void edit(fuzzing::Input& in, pc::Display& d) {
    switch (in.below(8)) {
    case 0: {  // every cell
        // Character and attribute wrap at 256: from 250 with step 3 the cells hold 250, 253, 0, 3.
        // A step of 0 fills the screen with one character.
        const std::uint8_t ch = in.byte(), step = in.byte(), attr = in.byte();
        for (int r = 0; r < d.rows(); ++r)
            for (int c = 0; c < d.columns(); ++c)
                d.put(r, c, static_cast<std::uint8_t>(ch + step * (r * d.columns() + c)),
                      static_cast<std::uint8_t>(attr + r));
        break;
    }
    case 1: {  // a run of cells from the input
        const int r = static_cast<int>(in.below(static_cast<unsigned>(d.rows())));
        int c = static_cast<int>(in.below(static_cast<unsigned>(d.columns())));
        // The run stops at the right edge and does not go on in the next row.
        for (unsigned n = in.below(40); n > 0 && c < d.columns(); --n, ++c) {
            // Read in a statement of its own because C++ does not fix the order in which arguments
            // are evaluated; two reads in one call could swap the bytes between builds.
            const std::uint8_t ch = in.byte();
            d.put(r, c, ch, in.byte());
        }
        break;
    }
    case 2: {  // pixels
        const auto& g = d.geometry();
        // A text mode has no pixels to choose from, so it leaves before the pixel sizes are used
        // as limits.
        if (!g.graphics) break;
        const int x = static_cast<int>(in.below(static_cast<unsigned>(g.pixelWidth)));
        const int y = static_cast<int>(in.below(static_cast<unsigned>(g.pixelHeight)));
        const int w = static_cast<int>(in.below(64)), h = static_cast<int>(in.below(64));
        const int colour = in.byte();
        // The rectangle may run past the right and bottom edges, so setPixel also gets coordinates
        // off the screen. Colour 2 draws every third column.
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; xx += 1 + (colour & 3)) d.setPixel(xx, yy, colour);
        break;
    }
    // Rows up to 29 and columns up to 89 also put the cursor outside a 25 by 80 screen.
    case 3: d.setCursor(static_cast<int>(in.below(30)), static_cast<int>(in.below(90))); break;
    case 4: d.setCursorVisible(in.flag()); break;
    // The two values are drawn independently from 0 to 8, so the first may be greater than the
    // second.
    case 5: d.setCursorShape(static_cast<int>(in.below(9)), static_cast<int>(in.below(9))); break;
    case 6:
        if (in.below(4) == 0) d.setMode(someMode(in));
        break;
    default: d.clear(in.byte()); break;
    }
}

// sorvek's listing of names from the input (files made in a folder of this
// process), copied into the display as the frame to draw. The names must
// be there as the glyphs of their code page form, in the listing's order,
// and what was printed before the listing must still be in its place: no
// byte of a name acts on the console.
void listing(fuzzing::Input& in, pc::Display& d) {
    // The folder, removed when the process ends.
    static const struct Folder {
        Folder() {
            if (const std::string made = testkit::makeTempDir(); ::chdir(made.c_str()) == 0)
                path = made;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    } folder;
    if (folder.path.empty()) return;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(".", ignored))
        std::filesystem::remove(e.path(), ignored);
    for (unsigned n = 1 + in.below(4); n > 0 && !in.empty(); --n) {
        std::string name = in.take(1 + in.below(40));
        for (char& c : name)
            if (c == '/' || c == '\0') c = '_';
        if (name != "." && name != "..") std::ofstream(name).put('x');
    }
    pc::Machine machine(pc::ScriptBackend::fromText(""));
    sorvek::Console console(machine);
    console.printText("kept");
    sorvek::FileTable files;
    try {
        files.listDirectory(console);
    } catch (const sorvek::RuntimeError&) {
        // Nothing to list: 53 after the line end.
    }
    const pc::Display& shown = machine.display();
    std::string text;
    for (int r = 0; r < shown.rows(); ++r)
        for (int c = 0; c < shown.columns(); ++c) text += static_cast<char>(shown.cell(r, c).ch);
    FUZZ_CHECK(text.rfind("kept", 0) == 0, "the listing leaves what was printed before it",
               fuzzing::escaped(text.substr(0, 160)));
    std::size_t at = 0;
    for (const auto& entry : pc::fs::listDirectory(".")) {
        // An 8.3 name has blanks between its name and its extension.
        const std::string glyphs = pc::fs::nameToCodePage(entry.name);
        const std::size_t dot = std::min(glyphs.find('.'), glyphs.size());
        for (const std::string& part : {glyphs.substr(0, dot), glyphs.substr(dot)}) {
            const std::size_t found = text.find(part, at);
            FUZZ_CHECK(
                found != std::string::npos, "every name is listed as its glyphs, in order",
                fuzzing::escaped(entry.name) + " in " + fuzzing::escaped(text.substr(0, 400)));
            at = found + part.size();
        }
    }
    d.setMode(0);
    for (int r = 0; r < shown.rows(); ++r)
        for (int c = 0; c < shown.columns(); ++c)
            d.put(r, c, shown.cell(r, c).ch, shown.cell(r, c).attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    // Mostly a terminal with room for the screen; sometimes a smaller one.
    const bool roomy = in.below(4) != 0;
    const int columns =
        roomy ? 80 + static_cast<int>(in.below(8)) : 1 + static_cast<int>(in.below(90));
    const int rows =
        roomy ? 25 + static_cast<int>(in.below(8)) : 1 + static_cast<int>(in.below(34));
    static constexpr pc::GraphicsStyle styles[] = {
        pc::GraphicsStyle::braille, pc::GraphicsStyle::halfblock, pc::GraphicsStyle::sixel,
        pc::GraphicsStyle::kitty};
    pc::GraphicsStyle style = styles[in.below(4)];
    // Cells small enough to check every pixel of the image; sometimes what
    // a broken or hostile terminal answers, taken as the back end takes it.
    int cellWidth = 2 + static_cast<int>(in.below(9)),
        cellHeight = 4 + static_cast<int>(in.below(13));
    if (pc::imageStyle(style) && in.below(8) == 0) {
        static constexpr int told[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 400, 99999, 2147483647};
        auto answer = [&] {
            return in.flag() ? told[in.below(std::size(told))] : static_cast<int>(in.bits(31));
        };
        pc::TerminalAnswers answers;
        answers.attributes = answers.sixel = answers.kitty = answers.cellSizeAnswered = true;
        answers.cellWidth = answer();
        answers.cellHeight = answer();
        pc::TerminalPlace place;
        place.columns = columns;
        place.rows = rows;
        if (in.flag()) {
            place.pixelWidth = static_cast<int>(in.bits(16));
            place.pixelHeight = static_cast<int>(in.bits(16));
        }
        const pc::GraphicsChoice choice = pc::chooseGraphics(
            style == pc::GraphicsStyle::sixel ? std::nullopt : std::optional(style), answers,
            place);
        const std::string what =
            std::to_string(answers.cellWidth) + " x " + std::to_string(answers.cellHeight) +
            " in " + std::to_string(place.pixelWidth) + " x " + std::to_string(place.pixelHeight);
        FUZZ_CHECK(!pc::imageStyle(choice.style) ||
                       pc::cellSizeInRange(choice.cellWidth, choice.cellHeight),
                   "images are laid out for cells in range only", what);
        FUZZ_CHECK(pc::imageStyle(choice.style) || choice.note.find("braille") != std::string::npos,
                   "cells refused give a note", what);
        style = choice.style;
        cellWidth = choice.cellWidth;
        cellHeight = choice.cellHeight;
        // The layout bounds whatever it is given.
        const pc::ImageLayout any = pc::layoutImage(pc::Display().geometry(), answers.cellWidth,
                                                    answers.cellHeight, 80, 25);
        FUZZ_CHECK(any.width <= 80 * pc::largestCellWidth &&
                       any.height <= 25 * pc::largestCellHeight && any.width > 0 && any.height > 0,
                   "an image of bounded size", what);
    }
    const bool images = pc::imageStyle(style);
    const bool sixel = style == pc::GraphicsStyle::sixel;
    const auto control = in.flag() ? pc::CursorControl::linuxConsole : pc::CursorControl::decscusr;
    static constexpr pc::Charset charsets[] = {pc::Charset::utf8,   pc::Charset::utf8,
                                               pc::Charset::latin1, pc::Charset::latin9,
                                               pc::Charset::ascii,  pc::Charset::other};
    const pc::Charset charset = charsets[in.below(std::size(charsets))];

    pc::Display display;
    display.setMode(someMode(in));
    pc::TerminalRenderer renderer(control, charset);
    ModelTerminal terminal(columns, rows, charset);
    terminal.setControl(control);
    pc::ImagePainter painter(images ? style : pc::GraphicsStyle::sixel);
    std::unique_ptr<pc::ImageModel> shown;

    for (int round = 0; round < 6 && !in.empty(); ++round) {
        for (unsigned n = 1 + in.below(6); n > 0 && !in.empty(); --n) {
            if (in.below(16) == 0)
                listing(in, display);
            else
                edit(in, display);
        }
        if (round > 0 && in.below(5) == 0) {
            renderer.invalidate();
            painter.forget();
            terminal.scramble(in.byte());
            if (shown) shown->clear();
        }
        const std::string context =
            "mode " + std::to_string(display.mode()) + ", charset " +
            std::to_string(static_cast<int>(charset)) + ", terminal " + std::to_string(columns) +
            "x" + std::to_string(rows) + ", style " + std::to_string(static_cast<int>(style)) +
            ", cells " + std::to_string(cellWidth) + "x" + std::to_string(cellHeight) +
            ", drawing " + std::to_string(round + 1);
        std::string out;
        TermFrame frame;
        std::optional<pc::ImageLayout> layout;
        // The back end draws nothing on a terminal too small for the screen.
        if (images && display.graphics() && columns >= 80 && rows >= pc::frameRows(display, rows)) {
            layout = pc::layoutImage(display.geometry(), cellWidth, cellHeight, 80,
                                     pc::frameRows(display, rows));
            if (!shown || shown->width() != layout->width || shown->height() != layout->height)
                shown = std::make_unique<pc::ImageModel>(layout->width, layout->height);
            terminal.setImages(shown.get(), sixel);
            frame = TermFrame(layout->columns, layout->rows);
            pc::composeImageText(display, *layout, frame);
            pc::drawImageScreen(display, *layout, painter, renderer, out, columns, rows);
        } else {
            if (painter.shown()) {
                out += painter.removal();
                painter.forget();
            }
            terminal.setImages(shown.get(), sixel);
            frame = pc::composeFrame(display, style, rows);
            renderer.draw(frame, out, columns, rows);
        }
        if (auto bad = terminal.read(out))
            fuzzing::fail("only the renderer's own sequences and glyphs reach the terminal",
                          context + ": " + *bad);
        if (auto bad = terminal.shows(frame))
            fuzzing::fail("the terminal shows the frame", context + ": " + *bad);
        if (layout) {
            // Every pixel of a small image; of a large one, a grid of them.
            const int step = layout->width * layout->height > 400000 ? 7 : 1;
            for (int y = 0; y < layout->height; y += step)
                for (int x = 0; x < layout->width; x += step) {
                    const std::uint32_t want = rgbOf(expectedColour(display, *layout, x, y), sixel);
                    if (shown->at(x, y) != want)
                        fuzzing::fail(
                            "the image shows the screen's points",
                            context + ": pixel " + std::to_string(x) + "," + std::to_string(y));
                }
        }
    }
    return 0;
}
