#include "sorvek/services/console.hpp"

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
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

private:
    pc::Display& display_;
    bool visible_;
    int start_, end_;
};

constexpr std::size_t maxLineLength = 255;

}  // namespace

Console::Console(pc::Machine& machine) : machine_(machine) {
    const pc::Display& d = machine_.display();
    cursorRow_ = d.cursorRow() + 1;
    cursorColumn_ = d.cursorColumn() + 1;
    startupCursorStart_ = d.cursorStart();
    startupCursorEnd_ = d.cursorEnd();
}

int Console::width() const { return machine_.display().columns(); }
int Console::height() const { return machine_.display().rows(); }

void Console::syncCursor() { machine_.display().setCursor(cursorRow_ - 1, cursorColumn_ - 1); }

void Console::clearScreen() {
    machine_.clearScreen(attribute_);
    cursorRow_ = cursorColumn_ = 1;
    pendingWrap_ = false;
    syncCursor();
    machine_.touch();
}

void Console::setCursor(Int16 row, Int16 column) {
    if (row.value() < 1 || row.value() > height() || column.value() < 1 ||
        column.value() > width())
        raiseError(err::illegalFunctionCall);
    cursorRow_ = row.value();
    cursorColumn_ = column.value();
    pendingWrap_ = false;
    syncCursor();
}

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
    if (background)
        a = static_cast<std::uint8_t>((a & 0x8F) | ((background->value() % 8) << 4));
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
        scrollRegion();
    }
}

void Console::printBytes(const Bytes& text, bool wrapCheck) {
    const std::size_t length = text.size();
    if (length == 0) return;
    const int w = width();
    if (wrapCheck && length <= static_cast<std::size_t>(w)) {
        // A pending wrap stands for the start of the next row.
        const int column = pendingWrap_ ? 1 : cursorColumn_;
        if (column + static_cast<int>(length) - 1 > w) lineEnd();
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const bool last = i + 1 == length;
        switch (byte) {
        case 7:
            machine_.tone();
            break;
        case 9: {
            if (pendingWrap_) {
                pendingWrap_ = false;
                scrollRegion();
            }
            const int blanks = 8 - (cursorColumn_ - 1) % 8;
            for (int k = 1; k <= blanks; ++k) writeGlyph(' ', last && k == blanks);
            break;
        }
        case 10:
        case 13:
            lineEnd();
            break;
        case 11:
            pendingWrap_ = false;
            cursorRow_ = cursorColumn_ = 1;
            break;
        case 12:
            clearScreen();
            break;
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
        default:
            writeGlyph(byte, last);
            break;
        }
    }
    syncCursor();
    machine_.touch();
}

void Console::printText(const Bytes& text) { printBytes(text, true); }

void Console::printLineEnd() {
    lineEnd();
    syncCursor();
    machine_.touch();
}

void Console::printNumber(Real value, int digits) { printText(formatNumber(value, digits)); }

void Console::beep() {
    machine_.tone();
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
    if (n.value() < 0) raiseError(err::illegalFunctionCall);
    Bytes keys;
    keys.reserve(static_cast<std::size_t>(n.value()));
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
    machine_.display().put(cursorRow_ - 1, cursorColumn_ - 1, ' ', attribute_);
    syncCursor();
    machine_.touch();
}

Bytes Console::editLine(bool masked) {
    CursorShown shown(machine_.display());
    Bytes line;
    line.reserve(maxLineLength);
    for (;;) {
        const pc::KeyEvent key = machine_.readKey();
        if (key.ascii == 13) break;
        if (key.ascii == 8 || (key.ascii == 0 && key.scan == pc::scan::Left)) {
            if (!line.empty()) {
                line.pop_back();
                eraseBack();
            }
        } else if (key.ascii == 27) {
            while (!line.empty()) {
                line.pop_back();
                eraseBack();
            }
        } else if (line.size() < maxLineLength) {
            line += static_cast<char>(key.ascii);
            printText(Bytes(1, masked ? '*' : static_cast<char>(key.ascii)));
        }
    }
    return line;
}

Bytes Console::inputLine(const std::optional<Bytes>& prompt, bool masked) {
    if (prompt) printBytes(*prompt, false);
    Bytes line = editLine(masked);
    printLineEnd();
    return line;
}

Real Console::inputNumber(const std::optional<Bytes>& prompt) {
    if (prompt) printBytes(*prompt, false);
    printBytes("? ", false);
    const Bytes line = editLine(false);
    printLineEnd();
    return parseNumericInput(line);
}

}  // namespace sorvek
