// The text console of sorvek: clearing, the cursor, colours, the printing
// rules of the 80 x 25 screen, the beep, the keys and the line editor.
// Works on the text grid of whatever screen is active.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/machine.hpp"
#include "sorvek/services/numbers.hpp"

namespace sorvek {

class Console {
    struct WaitingPrint;  // a print statement waiting to be drawn

public:
    explicit Console(pc::Machine& machine);
    ~Console();  // what waits is drawn: the display outlives the console
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    pc::Machine& machine() { return machine_; }

    // Text screen: all rows blank in the current attribute; graphics screen:
    // pixels to colour 0. Cursor to row 1, column 1.
    void clearScreen();
    // Row 1..height, column 1..width, else error 5 (cursor unchanged).
    void setCursor(Int16 row, Int16 column);
    // Foreground 0..31 (16..31 blink), background 0..15 (mod 8); else error 5.
    void setTextColors(std::optional<Int16> foreground, std::optional<Int16> background);
    // The printing rules: one wrap check per call, control codes 7, 9-13, 28-31.
    void printText(const Bytes& text);
    void printLineEnd();
    // printText with every byte shown as its glyph: the same wrap check,
    // and no byte acts on the console. For text from outside (file names).
    void printGlyphs(const Bytes& text);
    // formatNumber then printText.
    void printNumber(Real value, int digits = 7);
    // printText of the one byte `c`. `beforePoll`: the caller polls next,
    // and the poll draws a frame when one is due (the glyph need not tell
    // the back end).
    void printByte(std::uint8_t c, bool beforePoll = false) {
        if (pendingWrap_ || cursorColumn_ >= width() || actsOnTheConsole(c)) {
            printText(Bytes(1, static_cast<char>(c)));
            return;
        }
        // A glyph that stays on its row: written, and the cursor moves on.
        settle();
        machine_.display().put(cursorRow_ - 1, cursorColumn_ - 1, c, attribute_);
        ++cursorColumn_;
        syncCursor();
        if (!beforePoll) machine_.touch();
    }

    // A print statement at a fixed place: setCursor(row, column), printText
    // of each item, printLineEnd. The cursor moves at once; the glyphs may be
    // drawn later, when the statement stays in place (glyphs only, on rows
    // that cannot scroll): whatever reads the display, and every console
    // operation that draws, finds them drawn first. A later statement that
    // covers all the cells of a waiting one takes its place, as what it
    // prints would cover it. A place off the screen: error 5, as setCursor.
    void printAt(int row, int column, std::initializer_list<std::string_view> items);
    // printAt of one text that the caller knows to hold glyphs only (no byte
    // that acts on the console: none of 7, 9 to 13, 28 to 31).
    void printGlyphsAt(int row, int column, std::string_view glyphs) {
        // Where a text as long waits (the last one printed on that row):
        // the same cells, the same cursor. The place was on the screen when
        // it began to wait, and the screen has not changed since.
        if (row >= 1 && row <= rowsWithHints) {
            const GlyphsHint& h = glyphsOnRow_[row - 1];
            if (h.layout == layout_ && h.column == column && h.length == glyphs.size()) {
                printGlyphsAgain(*h.slot, glyphs);
                return;
            }
        }
        printGlyphsAtOnce(row, column, glyphs);
    }
    // Whether the text holds glyphs only.
    static bool glyphsOnly(std::string_view text);
    // printAt of the number in the number format (formatNumber with
    // `digits`): a whole number is formatted only when drawn.
    void printNumberAt(int row, int column, Real value, int digits);
    // The same for a single, with 7 digits: the counts of a run, printed
    // again and again where they wait.
    void printNumberAt(int row, int column, Single value) {
        // On its row, short of the last column (where the cursor would go on
        // a row) and at least as long, the number covers the one that waits
        // there, and leaves the cursor where that one left it.
        WaitingPrint* const p = again_;
        if (againLayout_ == layout_ && p->row == row && p->column == column && p->digits == 7) {
            const int length = wholeNumberLength(value);
            if (coversWaitingNumber(*p, length)) {
                p->single = value;
                p->isSingle = true;
                takeNumberPlace(*p, length);
                return;
            }
        }
        printNumberAtOnce(row, column, value);
    }
    // Print statements that a caller prints again and again, together and
    // in the same order, at the same places (the fields of a display at
    // every character): a number, then two texts that it knows to hold
    // glyphs only. printGroupAt does what printNumberAt(row, column, Single)
    // of the number and then printGlyphsAt of each text do. The group keeps
    // where they wait, so that while nothing else begins to wait and nothing
    // is drawn they are printed again with few checks.
    struct PlacedGlyphs {
        int row = 0, column = 0;
        std::string_view glyphs;
    };
    class Group {
        friend class Console;
        std::uint64_t layout_ = 0;  // what it holds is true under this layout; 0: nothing
        WaitingPrint* number_ = nullptr;
        int numberRow_ = 0, numberColumn_ = 0;
        int longest_ = 0;  // the longest number that stays short of the last column
        WaitingPrint* text_[2] = {};
        char* glyphs_[2] = {};  // where their glyphs wait
        int row_[2] = {}, column_[2] = {};
        std::size_t length_[2] = {};
        int endRow_ = 0;            // where the last text leaves the cursor
        bool movesCursor_ = false;  // and an earlier statement elsewhere
    };
    void printGroupAt(Group& group, int row, int column, Single value, PlacedGlyphs first,
                      PlacedGlyphs second) {
        if (group.layout_ == layout_ && row == group.numberRow_ && column == group.numberColumn_ &&
            first.row == group.row_[0] && first.column == group.column_[0] &&
            first.glyphs.size() == group.length_[0] && second.row == group.row_[1] &&
            second.column == group.column_[1] && second.glyphs.size() == group.length_[1]) {
            const int length = wholeNumberLength(value);
            WaitingPrint& number = *group.number_;
            if (length != 0 && length >= number.placed.length[0] && length <= group.longest_ &&
                number.digits == 7) {
                const std::uint64_t order = waitingOrder_;
                const std::uint8_t attribute = attribute_;
                waitingOrder_ = order + 3;
                number.order = order + 1;
                number.attribute = attribute;
                number.single = value;
                number.isSingle = true;
                number.placed.length[0] = length;
                group.text_[0]->order = order + 2;
                group.text_[0]->attribute = attribute;
                group.text_[1]->order = order + 3;
                group.text_[1]->attribute = attribute;
                std::memcpy(group.glyphs_[0], first.glyphs.data(), first.glyphs.size());
                std::memcpy(group.glyphs_[1], second.glyphs.data(), second.glyphs.size());
                // As the number and the texts, one after the other, leave it.
                if (group.movesCursor_) {
                    cursorRow_ = group.endRow_;
                    cursorColumn_ = 1;
                    pendingWrap_ = false;
                    cursorOwed_ = true;
                    owedRow_ = group.endRow_;
                } else {
                    leaveCursorAt(group.endRow_);
                }
                return;
            }
        }
        printGroupAtOnce(group, row, column, value, first, second);
    }
    // Draws what waits.
    void settle() {
        if (waitingRows_ != 0) drawWaiting();
    }
    // Draws what waits on text row `row` (1-based), before a point is set
    // in its cell: the glyph of a cell clears its pixels.
    void settleRow(int row) {
        if (waitingRows_ != 0 && row >= 1 && row <= 32 && (waitingRows_ >> (row - 1) & 1u))
            drawWaiting();
    }
    // The rows with glyphs waiting: bit r - 1 for row r.
    std::uint32_t waitingRows() const { return waitingRows_; }
    // The standard tone, then 8 clock ticks.
    void beep();
    // "" when no key waits; 1 byte; or 0 and the scan code.
    Bytes pollKey();
    // The same into `key`: a poll that finds nothing builds nothing.
    void pollKey(Bytes& key) {
        if (const std::optional<pc::KeyEvent> event = machine_.pollKey())
            setPolledKey(key, *event);
        else
            key.clear();
    }
    // Waits up to that many milliseconds for a key a poll would get (it stays
    // for the poll); false when the time is up. Paces a polling loop.
    bool waitForKey(int milliseconds);
    // n keys, one byte each (0 for an extended key); n < 0: error 5.
    Bytes waitKeys(Int16 n);
    // One key with its scan code kept (the line editor's read).
    pc::KeyEvent readKey();
    // Prompt (no wrap check), the line editor, a line end; up to 255 bytes.
    Bytes inputLine(const std::optional<Bytes>& prompt = std::nullopt, bool masked = false);
    // Prompt, "? ", the line editor, a line end, then parseNumericInput.
    Real inputNumber(const std::optional<Bytes>& prompt = std::nullopt);

    // After a change of screen: attribute 7, cursor home, no pending wrap,
    // the width of the new text grid.
    void resetForScreen();

    int width() const { return machine_.display().columns(); }
    int height() const { return machine_.display().rows(); }
    int cursorRow() const { return cursorRow_; }        // 1-based
    int cursorColumn() const { return cursorColumn_; }  // 1-based
    std::uint8_t attribute() const { return attribute_; }
    void setAttribute(std::uint8_t a) { attribute_ = a; }
    bool pendingWrap() const { return pendingWrap_; }

    // The cursor as the program found it: visible, with its start-up shape.
    void restoreStartupCursor();

private:
    static void setPolledKey(Bytes& key, const pc::KeyEvent& event);
    // Bytes that do more than put their glyph: 7, 9 to 13, 28 to 31.
    static bool actsOnTheConsole(std::uint8_t c) {
        return c == 7 || (c >= 9 && c <= 13) || (c >= 28 && c <= 31);
    }
    // Where a print statement of printAt puts its glyphs: runs of cells by
    // the number of their first (row * width + column, from 0), and the row
    // its line end leaves the cursor on.
    struct Placement {
        int count = 0;
        int first[2] = {}, length[2] = {};
        int endRow = 0;
    };
    // A print statement waiting to be drawn.
    struct WaitingPrint {
        std::uint64_t order = 0;  // 0: the slot is free; later statements higher
        int row = 0, column = 0;
        std::uint8_t attribute = 7;
        Placement placed;
        Bytes glyphs[2];
        // A number in the number format, formatted when drawn: `value`, or
        // `single` when it came as one.
        bool number = false;
        bool isSingle = false;
        Real value = 0;
        Single single = 0;
        int digits = 7;
    };
    // False when the statement could scroll the screen.
    bool place(int row, int column, const int* lengths, int count, Placement& placed) const;
    WaitingPrint* waitingFor(int row, int column, const Placement& placed);
    // The glyphs of a whole number in the number format, 0 when it is none
    // or has more digits than asked for; with 7 digits, also of a whole
    // number from 10^7 to 2^24 (the counts that single precision holds).
    static int wholeNumberLength(Real value, int digits);
    // With 7 digits.
    static int wholeNumberLength(Single value) {
        if (!(value > -1e7f && value < 1e7f)) {
            const Single magnitude = value < 0 ? -value : value;
            if (!(magnitude <= 16777216.0f)) return 0;
            const auto whole = static_cast<std::uint32_t>(magnitude);
            return static_cast<Single>(whole) == magnitude ? exponentFormLength(whole) : 0;
        }
        const auto whole = static_cast<std::int32_t>(value);
        if (static_cast<Single>(whole) != value) return 0;
        return digitCount(static_cast<std::uint32_t>(whole < 0 ? -whole : whole)) + 2;
    }
    // The glyphs of a whole number of 8 digits up to 2^24 in the number
    // format with 7: its exponent form " d.ddddddE+7 ", the 7 digits rounded
    // half up and their trailing zeros dropped.
    static int exponentFormLength(std::uint32_t whole) {
        std::uint32_t m = whole / 10 + (whole % 10 >= 5 ? 1 : 0);
        int kept = 7;
        while (kept > 1 && m % 10 == 0) {
            m /= 10;
            --kept;
        }
        return kept > 1 ? kept + 6 : 6;
    }
    // The digits of a number below 10^15: a guess from its bits, one too
    // few at most.
    static int digitCount(std::uint64_t n) {
        // clang-format off
        static constexpr std::uint64_t powers[] = {
            1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
            10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
            1000000000000000};
        // clang-format on
        if (n == 0) return 1;
        const int guess = (std::bit_width(n) * 1233) >> 12;
        return guess + (n >= powers[guess] ? 1 : 0);
    }
    // Whether a number `length` glyphs long (0: not a whole one) printed
    // where the number `waiting` waits covers it: at least as long, on its
    // row short of the last column (where the cursor would go on a row), and
    // above the rows that may scroll.
    bool coversWaitingNumber(const WaitingPrint& waiting, int length) const {
        return waiting.number && length != 0 && length >= waiting.placed.length[0] &&
               waiting.row < lastScrollRow() - 1 && waiting.column + length - 1 < width();
    }
    // The number that covers it takes its place: printed last, in the
    // current attribute, the cursor where that one left it.
    void takeNumberPlace(WaitingPrint& waiting, int length) {
        waiting.order = ++waitingOrder_;
        waiting.attribute = attribute_;
        waiting.placed.length[0] = length;
        leaveCursorAt(waiting.row + 1);
    }
    void printNumberAtOnce(int row, int column, Single value);
    void printGroupAtOnce(Group& group, int row, int column, Single value, PlacedGlyphs first,
                          PlacedGlyphs second);
    bool printNumberAgain(WaitingPrint& waiting, Real value, int digits, int length);
    bool printAgain(int row, int column, std::string_view glyphs);
    void printGlyphsAtOnce(int row, int column, std::string_view glyphs);
    void printGlyphsAgain(WaitingPrint& waiting, std::string_view glyphs) {
        waiting.order = ++waitingOrder_;
        waiting.attribute = attribute_;
        std::memcpy(waiting.glyphs[0].data(), glyphs.data(), glyphs.size());
        leaveCursorAt(waiting.placed.endRow);
    }
    // The line end of a statement that waits: the cursor at the start of
    // `row`. The display's cursor follows when what waits is drawn (its
    // position as it would have been set now).
    void leaveCursorAt(int row) {
        if (cursorRow_ != row || cursorColumn_ != 1 || pendingWrap_) {
            cursorRow_ = row;
            cursorColumn_ = 1;
            pendingWrap_ = false;
            cursorOwed_ = true;
            owedRow_ = row;
        }
    }
    void wait(WaitingPrint& slot, int row, int column, const Placement& placed);
    struct WaitingDrawing : pc::PendingDrawing {
        Console* console = nullptr;
        void drawPending() override { console->drawWaiting(); }
    };
    void drawWaiting();
    // The printing rules; the prompts of the line editor skip the wrap check.
    void printBytes(const Bytes& text, bool wrapCheck, bool glyphsOnly = false);
    void writeGlyph(std::uint8_t byte, bool lastOfCall);
    void lineEnd();
    void scrollRegion();
    void eraseBack();
    Bytes editLine(bool masked);
    int lastScrollRow() const { return height() - 1; }
    void syncCursor();

    pc::Machine& machine_;
    int cursorRow_ = 1, cursorColumn_ = 1;
    std::uint8_t attribute_ = 7;
    bool pendingWrap_ = false;
    int startupCursorStart_ = 6, startupCursorEnd_ = 7;
    std::array<WaitingPrint, 4> waiting_;
    std::uint64_t waitingOrder_ = 0;
    std::uint32_t waitingRows_ = 0;  // bit r - 1: a waiting statement draws on row r
    // Grows whenever a statement begins to wait or what waits is drawn:
    // while it stays, every waiting statement keeps its slot and its cells.
    std::uint64_t layout_ = 1;
    WaitingPrint* again_ = nullptr;  // the number printed last...
    std::uint64_t againLayout_ = 0;  // ... which waits still under this layout
    // The text of one run of cells that last began to wait on each of the
    // first rows, at `column`, `length` glyphs long: it waits still under
    // `layout`.
    struct GlyphsHint {
        WaitingPrint* slot = nullptr;
        int column = 0;
        std::size_t length = 0;
        std::uint64_t layout = 0;
    };
    static constexpr int rowsWithHints = 32;
    std::array<GlyphsHint, rowsWithHints> glyphsOnRow_{};
    // The display's cursor is to go to row owedRow_, column 1, when what
    // waits is drawn (unless the console sets it first).
    bool cursorOwed_ = false;
    int owedRow_ = 1;
    WaitingDrawing waitingDrawing_;
};

}  // namespace sorvek
