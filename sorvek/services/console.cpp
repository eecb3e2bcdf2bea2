/*
 * Prints text and numbers on the display and reads keys, keeping its own cursor (counted from 1),
 * colour attribute and deferred wrap. A print at a given place that cannot move the rows is left
 * waiting in a slot, and drawWaiting later puts the slots on the display in print order. Other
 * prints go through printBytes and writeGlyph a glyph at a time. layout_ rises whenever a slot is
 * filled or the slots are drawn, so a hint stamped with an older value no longer counts. Line
 * input echoes through the same printing and takes its echo back cell by cell.
 */
#include "sorvek/services/console.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace sorvek {

namespace {

// Restores the cursor's visibility and shape when an edit ends, however it ends.
class CursorShown {
public:
    explicit CursorShown(pc::Display& display)
        : display_(display),
          visible_(display.cursorVisible()),
          start_(display.cursorStart()),
          end_(display.cursorEnd()) {
        display_.setCursorVisible(true);
    }
    ~CursorShown() {
        display_.setCursorVisible(visible_);
        display_.setCursorShape(start_, end_);
    }
    // A copy would restore the cursor a second time, at the end of its own life.
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

private:
    pc::Display& display_;
    bool visible_;
    int start_, end_;
};

// In bytes; editLine adds one byte per key, so this is also the number of keys a line takes.
constexpr std::size_t maxLineLength = 255;

}  // namespace

// The display counts rows and columns from 0, the console from 1. The cursor's shape is kept from
// here for restoreStartupCursor, so it has to be read before an edit or a program changes it.
Console::Console(pc::Machine& machine) : machine_(machine) {
    const pc::Display& d = machine_.display();
    cursorRow_ = d.cursorRow() + 1;
    cursorColumn_ = d.cursorColumn() + 1;
    startupCursorStart_ = d.cursorStart();
    startupCursorEnd_ = d.cursorEnd();
    waitingDrawing_.console = this;
    // Room for the longest text a display waits with (a keytext), so that
    // waiting never allocates.
    for (WaitingPrint& p : waiting_)
        for (Bytes& g : p.glyphs) g.reserve(256);
}

Console::~Console() {
    settle();
    // The display may still hold the pointer to waitingDrawing_, a member that ends with this
    // object. The machine must outlive the console for both calls here.
    machine_.display().setPending(nullptr);
}

bool Console::glyphsOnly(std::string_view text) {
    // Every byte that acts is below 32; most texts have none below 32.
    unsigned char least = 255;
    // A single pass without an early exit settles the usual text. An empty text leaves least at
    // 255 and passes; one with a byte 1, which printBytes draws as a glyph, needs the second pass.
    for (const char c : text) least = std::min(least, static_cast<unsigned char>(c));
    if (least >= 32) return true;
    for (const char c : text)
        if (actsOnTheConsole(static_cast<std::uint8_t>(c))) return false;
    return true;
}

// Works out, without printing, which cells the items would fill and on which row the line end
// would leave the cursor. False means the statement could scroll and has to be printed at once.
// The contents of placed count only after true.
bool Console::place(int row, int column, const int* lengths, int count, Placement& placed) const {
    const int w = width(), last = lastScrollRow();
    // As the printing rules go: a wrap check per item, then the line end.
    // The statement stays in place when every glyph and the line end keep
    // above the last row that scrolls, where they would move the rows.
    placed.count = 0;
    int r = row, c = column;
    for (int i = 0; i < count; ++i) {
        const int length = lengths[i];
        if (length == 0) continue;
        // With 80 columns, 5 glyphs at row 5, column 78 would end in column 82, so they start at
        // row 6, column 1. An item longer than a row gets no such check: it starts where it is and
        // runs on over the rows.
        if (length <= w && c + length - 1 > w) {
            if (r >= last) return false;
            ++r;
            c = 1;
        }
        // Cells are counted from 0 through the whole screen: row 6, column 1 of 80 columns is cell
        // 400.
        const int first = (r - 1) * w + (c - 1), end = first + length;
        if ((end - 1) / w + 1 >= last) return false;
        placed.first[placed.count] = first;
        placed.length[placed.count++] = length;
        // An item that ends in the last column moves on to the next row, as writeGlyph does. Five
        // glyphs at row 5, column 76 fill cells 395 to 399; end is 400, which gives row 6, column
        // 1, and the line end then leads to row 7.
        r = end / w + 1;
        c = end % w + 1;
    }
    // The glyphs may all lie higher and the line end still scroll: an item filling the row above
    // the last one leaves r on that last row.
    if (r >= last) return false;
    placed.endRow = r + 1;
    return true;
}

Console::WaitingPrint* Console::waitingFor(int row, int column, const Placement& placed) {
    // A waiting statement at this place whose cells all lie within the new
    // one's is replaced, as the new one would cover it; else the new one
    // takes a free slot.
    auto covers = [&](const WaitingPrint& old) {
        // Each old item must lie whole within a single new item; two new items that cover it only
        // between them do not count, and the old print then keeps its slot.
        for (int i = 0; i < old.placed.count; ++i) {
            const int from = old.placed.first[i], to = from + old.placed.length[i];
            bool inside = false;
            for (int j = 0; j < placed.count && !inside; ++j)
                inside = placed.first[j] <= from && to <= placed.first[j] + placed.length[j];
            if (!inside) return false;
        }
        return true;
    };
    for (WaitingPrint& p : waiting_)
        if (p.order != 0 && p.row == row && p.column == column && covers(p)) return &p;
    for (WaitingPrint& p : waiting_)
        if (p.order == 0) return &p;
    // With no slot free, all are drawn, which frees them, and the first is taken.
    drawWaiting();
    return &waiting_[0];
}

// The caller has chosen the slot with waitingFor and fills in its contents itself; here it gets
// its place, its colours and its turn. The console's cursor moves at once, the display's only when
// the slots are drawn.
void Console::wait(WaitingPrint& slot, int row, int column, const Placement& placed) {
    const int w = width();
    // Makes hints stamped earlier stale, since a slot may now hold something else. A caller that
    // keeps a hint to this slot has to stamp it after this call.
    ++layout_;
    // A slot that is replaced gets a new number too, so it is drawn after anything printed since
    // its first print, just as a fresh print would be.
    slot.order = ++waitingOrder_;
    slot.row = row;
    slot.column = column;
    slot.attribute = attribute_;
    slot.placed = placed;
    // One bit per row, counted from 0. Cells 395 to 404 of an 80 column screen set bits 4 and 5.
    for (int i = 0; i < placed.count; ++i)
        for (int k = placed.first[i] / w; k <= (placed.first[i] + placed.length[i] - 1) / w; ++k)
            waitingRows_ |= 1u << k;
    // The line end, and the cursor where the statement leaves it.
    cursorRow_ = placed.endRow;
    cursorColumn_ = 1;
    pendingWrap_ = false;
    cursorOwed_ = true;
    owedRow_ = placed.endRow;
    machine_.display().setPending(&waitingDrawing_);
    machine_.touch();
}

bool Console::printAgain(int row, int column, std::string_view glyphs) {
    // A text again where one as long waits: the same cells, the same cursor.
    for (WaitingPrint& p : waiting_) {
        // The length has to match exactly: a shorter text would leave the old tail waiting, and a
        // longer one could wrap or end on another row. Numbers and statements of two items are
        // left to the general way.
        if (p.order == 0 || p.number || p.row != row || p.column != column || p.placed.count != 1 ||
            p.glyphs[0].size() != glyphs.size())
            continue;
        printGlyphsAgain(p, glyphs);
        // No slot was filled or drawn here, so layout_ has not risen and the hint carries its
        // present value.
        if (row <= rowsWithHints) glyphsOnRow_[row - 1] = {&p, column, glyphs.size(), layout_};
        return true;
    }
    return false;
}

void Console::printGlyphsAtOnce(int row, int column, std::string_view glyphs) {
    if (row < 1 || row > height() || column < 1 || column > width())
        raiseError(err::illegalFunctionCall);
    if (!printAgain(row, column, glyphs)) printAt(row, column, {glyphs});
}

void Console::printAt(int row, int column, std::initializer_list<std::string_view> items) {
    if (row < 1 || row > height() || column < 1 || column > width())
        raiseError(err::illegalFunctionCall);
    if (items.size() == 1 && glyphsOnly(*items.begin()) && printAgain(row, column, *items.begin()))
        return;
    // A statement waits with two items at most; with more, or with a byte that acts on the
    // console, it is printed at once.
    int lengths[2] = {};
    bool glyphs = items.size() <= 2;
    int n = 0;
    for (const std::string_view item : items) {
        if (!glyphs) break;
        glyphs = glyphsOnly(item);
        lengths[n++] = static_cast<int>(item.size());
    }
    Placement placed;
    // A statement of empty items has no cells to wait with, so it comes here as well, to move the
    // cursor and end the line.
    if (!glyphs || !place(row, column, lengths, n, placed) || placed.count == 0) {
        setCursor(Int16(static_cast<std::int16_t>(row)), Int16(static_cast<std::int16_t>(column)));
        for (const std::string_view item : items) printText(Bytes(item));
        printLineEnd();
        return;
    }
    WaitingPrint& slot = *waitingFor(row, column, placed);
    slot.number = false;
    int i = 0, j = 0;
    // place() passed over empty items, so they are passed over here too, or glyphs and cells would
    // no longer pair up. For "" and "abc", glyphs[0] becomes "abc", matching placed.first[0].
    for (const std::string_view item : items)
        if (lengths[j++] != 0) slot.glyphs[i++].assign(item);
    wait(slot, row, column, placed);
    if (row <= rowsWithHints && placed.count == 1)
        glyphsOnRow_[row - 1] = {&slot, column, slot.glyphs[0].size(), layout_};
}

// The number of cells a whole number takes, found without formatting it; 0 sends the caller to the
// formatted text. With 7 digits, 40 gives 4 and 1234567 gives 9, while 12345678 has a digit too
// many and gets the length of its exponent form.
int Console::wholeNumberLength(Real value, int digits) {
    const Real magnitude = value < 0 ? -value : value;
    // Written as a negated comparison so that a NaN fails it too. The bound keeps the conversion
    // to 64 bits within range.
    if (digits < 1 || digits > 15 || !(magnitude < 1e15L)) return 0;
    const auto whole = static_cast<std::uint64_t>(magnitude);
    if (static_cast<Real>(whole) != magnitude) return 0;
    const int count = digitCount(whole);
    if (count <= digits) return count + 2;
    return digits == 7 && whole <= 16777216 ? exponentFormLength(std::uint32_t(whole)) : 0;
}

void Console::printNumberAt(int row, int column, Real value, int digits) {
    if (row < 1 || row > height() || column < 1 || column > width())
        raiseError(err::illegalFunctionCall);
    const int length = wholeNumberLength(value, digits);
    // Tries the slot of the last number that was left waiting before searching for one: a counter
    // shown again and again at one place ends here.
    if (again_ && again_->order != 0 && again_->row == row && again_->column == column &&
        printNumberAgain(*again_, value, digits, length)) {
        againLayout_ = layout_;  // it waits still
        return;
    }
    Placement placed;
    // A fraction, a number too long for its digits or a place near the scrolling row goes on as
    // text, and printAt decides anew whether it can wait.
    if (length == 0 || !place(row, column, &length, 1, placed)) {
        printAt(row, column, {formatNumber(value, digits)});
        return;
    }
    WaitingPrint& slot = *waitingFor(row, column, placed);
    slot.number = true;
    slot.isSingle = false;
    slot.value = value;
    slot.digits = digits;
    wait(slot, row, column, placed);
    again_ = &slot;
    againLayout_ = layout_;
}

void Console::printNumberAtOnce(int row, int column, Single value) {
    printNumberAt(row, column, Real(value), 7);
}

void Console::printGroupAtOnce(Group& group, int row, int column, Single value, PlacedGlyphs first,
                               PlacedGlyphs second) {
    // Stays 0 through each early return below, so a group that was only partly found keeps no
    // stamp of the present layout.
    group.layout_ = 0;
    printNumberAt(row, column, value);
    printGlyphsAt(first.row, first.column, first.glyphs);
    printGlyphsAt(second.row, second.column, second.glyphs);
    // Kept when every statement waits where a print again finds it.
    if (againLayout_ != layout_ || again_->row != row || again_->column != column ||
        !again_->number || row >= lastScrollRow() - 1)
        return;
    // The line end of a number that stops short of the last column leaves the cursor on the row
    // below it. From here endRow follows the statements in print order and ends as the row of the
    // last one.
    int endRow = row + 1;
    bool moves = false;
    const PlacedGlyphs texts[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const PlacedGlyphs& t = texts[i];
        // Checked before the index below, since there is one hint for each row up to
        // rowsWithHints.
        if (t.row < 1 || t.row > rowsWithHints) return;
        const GlyphsHint& h = glyphsOnRow_[t.row - 1];
        // A second text on the same row has overwritten the hint of the first, so the first no
        // longer matches here unless both have the same column and length.
        if (h.layout != layout_ || h.column != t.column || h.length != t.glyphs.size()) return;
        // The pointers into the slot hold for as long as layout_ keeps its value: filling or
        // drawing a slot raises it.
        group.text_[i] = h.slot;
        group.glyphs_[i] = h.slot->glyphs[0].data();
        group.row_[i] = t.row;
        group.column_[i] = t.column;
        group.length_[i] = t.glyphs.size();
        // True when the cursor would rest on different rows in the course of the three statements.
        moves = moves || h.slot->placed.endRow != endRow;
        endRow = h.slot->placed.endRow;
    }
    // Two texts in one slot: the second covered the first.
    if (group.text_[0] == group.text_[1]) return;
    group.number_ = again_;
    group.numberRow_ = row;
    group.numberColumn_ = column;
    // One cell short of the end of the row. With 80 columns and column 70 this is 10: cells 70 to
    // 79, and the line end leads to row + 1. An 11th cell would fill the row and lead to row + 2.
    group.longest_ = width() - column;
    group.endRow_ = endRow;
    group.movesCursor_ = moves;
    group.layout_ = layout_;
}

bool Console::printNumberAgain(WaitingPrint& waiting, Real value, int digits, int length) {
    if (!coversWaitingNumber(waiting, length)) return false;
    waiting.isSingle = false;
    waiting.value = value;
    waiting.digits = digits;
    takeNumberPlace(waiting, length);
    // Nothing new is drawn yet: the next look at the display draws it.
    return true;
}

void Console::drawWaiting() {
    if (waitingRows_ == 0) return;
    // Cleared before the first put, so that a call arriving while the slots are being drawn
    // returns at once.
    waitingRows_ = 0;
    ++layout_;
    pc::Display& display = machine_.display();
    display.setPending(nullptr);
    const int w = width();
    // In the order they were printed: a later one covers an earlier one.
    for (;;) {
        WaitingPrint* next = nullptr;
        for (WaitingPrint& p : waiting_)
            if (p.order != 0 && (!next || p.order < next->order)) next = &p;
        if (!next) break;
        // A number is turned into text only now; values replaced while it waited were never
        // formatted.
        if (next->number)
            next->glyphs[0].assign(
                formatNumber(next->isSingle ? Real(next->single) : next->value, next->digits));
        for (int i = 0; i < next->placed.count; ++i) {
            int cell = next->placed.first[i];
            for (const char g : next->glyphs[i]) {
                display.put(cell / w, cell % w, static_cast<std::uint8_t>(g), next->attribute);
                ++cell;
            }
        }
        next->order = 0;
    }
    if (cursorOwed_) {
        cursorOwed_ = false;
        // A waiting statement ends with a line end, so the column owed is the first one.
        display.setCursor(owedRow_ - 1, 0);
    }
}

void Console::syncCursor() {
    // A cursor still owed belongs to an older print; left standing, the next drawWaiting would
    // move the display's cursor back to the start of owedRow_.
    cursorOwed_ = false;
    machine_.display().setCursor(cursorRow_ - 1, cursorColumn_ - 1);
}

void Console::clearScreen() {
    machine_.clearScreen(attribute_);
    cursorRow_ = cursorColumn_ = 1;
    pendingWrap_ = false;
    syncCursor();
    machine_.touch();
}

void Console::setCursor(Int16 row, Int16 column) {
    if (row.value() < 1 || row.value() > height() || column.value() < 1 || column.value() > width())
        raiseError(err::illegalFunctionCall);
    cursorRow_ = row.value();
    cursorColumn_ = column.value();
    // The deferred wrap belonged to the old place. Kept, it would scroll the region at the next
    // glyph and move the cursor away from the place just set.
    pendingWrap_ = false;
    syncCursor();
}

// Both values are checked before either is used, so an error leaves the colours as they were. A
// foreground from 16 up sets the top bit, and a background counts modulo 8: foreground 20 with
// background 9 gives 0x94.
void Console::setTextColors(std::optional<Int16> foreground, std::optional<Int16> background) {
    if (foreground && (foreground->value() < 0 || foreground->value() > 31))
        raiseError(err::illegalFunctionCall);
    if (background && (background->value() < 0 || background->value() > 15))
        raiseError(err::illegalFunctionCall);
    std::uint8_t a = attribute_;
    if (foreground) {
        const int f = foreground->value();
        a = static_cast<std::uint8_t>((a & 0x70) | (f & 15) | (f >= 16 ? 0x80 : 0));
    }
    if (background) a = static_cast<std::uint8_t>((a & 0x8F) | ((background->value() % 8) << 4));
    attribute_ = a;
}

void Console::resetForScreen() {
    attribute_ = 7;
    cursorRow_ = cursorColumn_ = 1;
    pendingWrap_ = false;
    syncCursor();
}

void Console::restoreStartupCursor() {
    pc::Display& d = machine_.display();
    d.setCursorVisible(true);
    d.setCursorShape(startupCursorStart_, startupCursorEnd_);
}

// Rows 1 to 24 move up; the cursor lands at the start of the emptied row.
void Console::scrollRegion() {
    machine_.display().scrollUp(0, lastScrollRow() - 1, attribute_);
    cursorRow_ = lastScrollRow();
    cursorColumn_ = 1;
}

void Console::lineEnd() {
    if (pendingWrap_) {
        // The deferred scroll is carried out first and the line end then scrolls once more,
        // leaving an empty row. A full row higher up does the same: its last glyph moves to the
        // next row and the line end to the one after.
        pendingWrap_ = false;
        scrollRegion();
    }
    if (cursorRow_ < lastScrollRow()) {
        ++cursorRow_;
        cursorColumn_ = 1;
    } else {
        scrollRegion();  // from row 24 or 25
    }
}

void Console::writeGlyph(std::uint8_t byte, bool lastOfCall) {
    settle();
    if (pendingWrap_) {
        pendingWrap_ = false;
        scrollRegion();
    }
    machine_.display().put(cursorRow_ - 1, cursorColumn_ - 1, byte, attribute_);
    if (cursorColumn_ < width()) {
        ++cursorColumn_;
    } else if (cursorRow_ < lastScrollRow()) {
        ++cursorRow_;
        cursorColumn_ = 1;
    } else if (lastOfCall) {
        // Filling the last cell of the scrolling region (or of row 25) does not
        // scroll yet, so a program may fill the screen to its last cell.
        pendingWrap_ = true;
    } else {
        // More of the text follows, so the scroll cannot wait. A text that runs past the end of
        // the row below the region also goes on in the region's last row, where scrollRegion puts
        // the cursor.
        scrollRegion();
    }
}

// With wrapCheck, a text that fits in a row but not in the rest of this one starts on the next.
// With glyphsOnly, bytes below 32 are drawn instead of acting. The display's cursor is set once at
// the end, not after each glyph.
void Console::printBytes(const Bytes& text, bool wrapCheck, bool glyphsOnly) {
    const std::size_t length = text.size();
    if (length == 0) return;
    const int w = width();
    if (wrapCheck && length <= static_cast<std::size_t>(w)) {
        // A pending wrap stands for the start of the next row.
        const int column = pendingWrap_ ? 1 : cursorColumn_;
        // The length counts bytes, so one that acts on the console counts as a cell here. After a
        // pending wrap the column is 1 and this never applies; the first glyph does the scroll.
        if (column + static_cast<int>(length) - 1 > w) lineEnd();
    }
    if (glyphsOnly) {
        for (std::size_t i = 0; i < length; ++i)
            writeGlyph(static_cast<std::uint8_t>(text[i]), i + 1 == length);
        syncCursor();
        machine_.touch();
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const bool last = i + 1 == length;
        switch (byte) {
        case 7: machine_.tone(); break;
        case 9: {
            // The scroll comes before the blanks are counted: the column still stands at the end
            // of the full row and would give the wrong number for the new one.
            if (pendingWrap_) {
                pendingWrap_ = false;
                scrollRegion();
            }
            // Up to the next column of 1, 9, 17 and so on: from column 10 it writes 7 blanks and
            // stops at 17, from column 9 it writes 8. The blanks overwrite what stood there.
            const int blanks = 8 - (cursorColumn_ - 1) % 8;
            for (int k = 1; k <= blanks; ++k) writeGlyph(' ', last && k == blanks);
            break;
        }
        case 10:
        // Each of the two bytes ends a line, so a text with 13 and 10 together moves down twice.
        case 13: lineEnd(); break;
        case 11:
            pendingWrap_ = false;
            cursorRow_ = cursorColumn_ = 1;
            break;
        case 12: clearScreen(); break;
        // Bytes 28 to 31 move the cursor right, left, up and down without changing a cell. They
        // stop at the edges and never scroll.
        case 28:
            pendingWrap_ = false;
            if (cursorColumn_ < w) {
                ++cursorColumn_;
            } else if (cursorRow_ < lastScrollRow()) {
                ++cursorRow_;
                cursorColumn_ = 1;
            }
            break;
        case 29:
            pendingWrap_ = false;
            if (cursorColumn_ > 1) {
                --cursorColumn_;
            } else if (cursorRow_ > 1) {
                --cursorRow_;
                cursorColumn_ = w;
            }
            break;
        case 30:
            pendingWrap_ = false;
            if (cursorRow_ > 1) --cursorRow_;
            break;
        case 31:
            pendingWrap_ = false;
            if (cursorRow_ < lastScrollRow()) ++cursorRow_;
            break;
        default: writeGlyph(byte, last); break;
        }
    }
    syncCursor();
    machine_.touch();
}

void Console::printText(const Bytes& text) { printBytes(text, true); }

void Console::printGlyphs(const Bytes& text) { printBytes(text, true, true); }

void Console::printLineEnd() {
    lineEnd();
    syncCursor();
    machine_.touch();
}

void Console::printNumber(Real value, int digits) { printText(formatNumber(value, digits)); }

void Console::beep() {
    machine_.tone();
    // Byte 7 inside a text sounds the same tone without this wait.
    machine_.waitTicks(8);
}

void Console::setPolledKey(Bytes& key, const pc::KeyEvent& event) {
    if (!event.extended()) {
        key.assign(1, static_cast<char>(event.ascii));
    } else {
        key.assign(1, '\0');
        key += static_cast<char>(event.scan);
    }
}

// Does not wait. The length tells the cases apart: empty for no key, one byte for an ordinary key,
// two for an extended one, a zero byte and then its scan code.
Bytes Console::pollKey() {
    const std::optional<pc::KeyEvent> key = machine_.pollKey();
    if (!key) return {};
    if (!key->extended()) return Bytes(1, static_cast<char>(key->ascii));
    Bytes two(2, '\0');
    two[1] = static_cast<char>(key->scan);
    return two;
}

bool Console::waitForKey(int milliseconds) { return machine_.waitForKey(milliseconds); }

Bytes Console::waitKeys(Int16 n) {
    // Checked before the conversion below, where a negative count would become a huge size.
    if (n.value() < 0) raiseError(err::illegalFunctionCall);
    Bytes keys;
    keys.reserve(static_cast<std::size_t>(n.value()));
    // Waits for each key in turn and keeps its ascii byte alone, so n keys give n bytes; 0 returns
    // an empty text at once.
    for (int i = 0; i < n.value(); ++i) keys += static_cast<char>(machine_.readKey().ascii);
    return keys;
}

pc::KeyEvent Console::readKey() { return machine_.readKey(); }

// One cell back (to the end of the previous row from column 1, never before
// row 1 column 1), blanked, and the cursor on it.
void Console::eraseBack() {
    if (pendingWrap_) {
        // The byte to erase is the one under the cursor: the step back from
        // the deferred next row lands there.
        pendingWrap_ = false;
    } else if (cursorColumn_ > 1) {
        --cursorColumn_;
    } else if (cursorRow_ > 1) {
        --cursorRow_;
        cursorColumn_ = width();
    }
    settle();
    machine_.display().put(cursorRow_ - 1, cursorColumn_ - 1, ' ', attribute_);
    syncCursor();
    machine_.touch();
}

// Returns what was typed, not the stars of a masked line, and leaves the cursor behind the echo;
// the callers end the line. ENTER, backspace and ESC are tested before the length, so a full line
// can still be ended or shortened.
Bytes Console::editLine(bool masked) {
    CursorShown shown(machine_.display());
    Bytes line;
    line.reserve(maxLineLength);
    for (;;) {
        const pc::KeyEvent key = machine_.readKey();
        if (key.ascii == 13) break;
        if (key.ascii == 8 || (key.ascii == 0 && key.scan == pc::scan::Left)) {
            // With nothing typed the key does nothing, so erasing cannot run back into the prompt.
            if (!line.empty()) {
                line.pop_back();
                eraseBack();
            }
        } else if (key.ascii == 27) {
            // Empties the line and its echo, and the edit goes on: ESC does not leave the input.
            while (!line.empty()) {
                line.pop_back();
                eraseBack();
            }
        } else if (line.size() < maxLineLength) {
            line += static_cast<char>(key.ascii);
            // Each echo is a call of its own, so one in the last cell of the region leaves the
            // wrap pending instead of scrolling, and eraseBack then finds the glyph under the
            // cursor.
            printText(Bytes(1, masked ? '*' : static_cast<char>(key.ascii)));
        } else {
            // A full line takes no more, and says so.
            machine_.tone();
        }
    }
    return line;
}

Bytes Console::inputLine(const std::optional<Bytes>& prompt, bool masked) {
    // Without the wrap check the prompt starts right at the cursor and breaks at the end of the
    // row if it is too long.
    if (prompt) printBytes(*prompt, false);
    Bytes line = editLine(masked);
    printLineEnd();
    return line;
}

Real Console::inputNumber(const std::optional<Bytes>& prompt) {
    if (prompt) printBytes(*prompt, false);
    // The question mark is printed with or without a prompt, unlike in inputLine.
    printBytes("? ", false);
    const Bytes line = editLine(false);
    printLineEnd();
    // Parsed after the line end, so the cursor is already on the next row whatever the text turns
    // out to hold.
    return parseNumericInput(line);
}

}  // namespace sorvek
