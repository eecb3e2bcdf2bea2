/*
 * Puts text into the display's cells and builds the title box, the fatal assertion and the timed
 * pause on top of that. Write treats text as teletype output, with control bytes, wrapping and
 * scrolling, while WriteClipped stays inside one row. Callers count rows and columns from 1 and
 * the display from 0; GotoXY, WhereX and WhereY convert. StartUp has to run before
 * RestoreCursorShape has a shape to give back.
 */
#include "numberer/screen/console.hpp"

#include <algorithm>

namespace numberer {

namespace {

constexpr std::uint8_t boxTopLeft = 0xC9, boxHorizontal = 0xCD, boxTopRight = 0xBB;
constexpr std::uint8_t boxVertical = 0xBA, boxBottomLeft = 0xC8, boxBottomRight = 0xBC;
constexpr int boxInnerWidth = 77;  // borders of 79 never reach the last column

// Write goes to the next row as soon as column 80 is filled, so a row of 80 followed by WriteLine
// would leave an empty row inside the box.
std::string boxRow(std::uint8_t left, char fill, std::uint8_t right) {
    std::string row(1, static_cast<char>(left));
    row.append(boxInnerWidth, fill);
    row.push_back(static_cast<char>(right));
    return row;
}

bool sameDay(const pc::DateTime& a, const pc::DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

Console::Console(pc::Machine& machine) : machine_(machine) {}

void Console::StartUp() {
    pc::Display& display = machine_.display();
    // Read the shape before setting the block; a second StartUp would save 0-7 as the shape to
    // give back.
    savedCursorStart_ = display.cursorStart();
    savedCursorEnd_ = display.cursorEnd();
    started_ = true;
    display.setCursorShape(0, 7);
}

void Console::RestoreCursorShape() {
    if (!started_) return;
    machine_.display().setCursorShape(savedCursorStart_, savedCursorEnd_);
    machine_.touch();
}

void Console::ResetScreen() {
    pc::Display& display = machine_.display();
    if (display.mode() != 0 || display.columns() != 80) machine_.setMode(0);
    // Normal video comes before the clear because clearScreen is given attribute_.
    NormalVideo();
    machine_.clearScreen(attribute_);
    display.setCursor(0, 0);
    display.setCursorShape(0, 7);
    machine_.touch();
}

void Console::Beep() { Write(std::string(1, static_cast<char>(bellCharacter))); }

void Console::DrainKeyboard() {
    while (machine_.pollKey()) {}
}

pc::KeyEvent Console::WaitForKey() {
    Beep();
    return machine_.readKey();
}

void Console::Assert(bool condition, std::string_view message) {
    if (condition) return;
    ResetScreen();
    Write(" Fatal Assertion Error --- ");
    Write(message);
    WriteLine();
    WaitForKey();
    throw pc::ProgramExit{0, ""};
}

void Console::DrawTitleBox(const TitleLines& lines) {
    int shown = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (!lines[static_cast<std::size_t>(i)].empty()) shown = i + 1;
    ResetScreen();
    WriteLine(boxRow(boxTopLeft, static_cast<char>(boxHorizontal), boxTopRight));
    for (int i = 0; i < shown + 2; ++i) WriteLine(boxRow(boxVertical, ' ', boxVertical));
    WriteLine(boxRow(boxBottomLeft, static_cast<char>(boxHorizontal), boxBottomRight));
    for (int i = 1; i <= shown; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i - 1)];
        if (!line.empty()) CentreLine(line, i + 2);
    }
    GotoXY(1, shown + 7);
    machine_.touch();
}

void Console::CentreLine(std::string_view text, int row) {
    if (row < 1 || row > ScreenHeight()) return;
    const int width = ScreenWidth();
    if (static_cast<int>(text.size()) > width)
        text = text.substr(0, static_cast<std::size_t>(width));
    // An odd remainder goes to the right: 3 characters on 80 columns start at 77 / 2 + 1 = 39.
    GotoXY((width - static_cast<int>(text.size())) / 2 + 1, row);
    WriteClipped(text);
}

long double MomentOf(const pc::DateTime& date, const pc::DateTime& time) {
    // A Julian day number belongs to noon of its date, so earlier hours count negative.
    // 23:59:59.99 is +43199.99 s and the next midnight 86400 - 43200 = 43200 s, just 0.01 s later.
    return static_cast<long double>(pc::julianDay(date.year, date.month, date.day)) * 86400.0L +
           (time.hour - 12) * 3600.0L + time.minute * 60.0L + time.second +
           time.hundredths / 100.0L;
}

long double Console::CurrentMoment() {
    // The time is read between two dates that must agree; otherwise one day's date could be joined
    // to the next day's time, a whole day out.
    for (;;) {
        const pc::DateTime before = machine_.now();
        const pc::DateTime time = machine_.now();
        const pc::DateTime after = machine_.now();
        if (sameDay(before, after)) return MomentOf(before, time);
    }
}

void Console::TimedPause(double seconds) {
    const long double deadline = CurrentMoment() + seconds;
    machine_.present();
    // A key is read only when one is waiting, since readKey would otherwise block past the
    // deadline. The clock is looked at between single ticks, so the pause can overrun by about
    // one.
    while (CurrentMoment() < deadline) {
        if (machine_.keyWaiting()) {
            // An extended key arrives with its second code in one event.
            if (machine_.readKey().ascii == keyEsc) return;
        } else {
            machine_.waitTicks(1);
        }
    }
}

void Console::lineFeed() {
    pc::Display& display = machine_.display();
    const int row = display.cursorRow() + 1;
    if (row >= display.rows()) {
        display.scrollUp(0, display.rows() - 1, attribute_);
        display.setCursor(display.rows() - 1, display.cursorColumn());
    } else {
        display.setCursor(row, display.cursorColumn());
    }
}

void Console::Write(std::string_view text) {
    pc::Display& display = machine_.display();
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
        case bellCharacter: machine_.tone(); break;
        case keyBackspace:
            if (display.cursorColumn() > 0)
                display.setCursor(display.cursorRow(), display.cursorColumn() - 1);
            break;
        case 10: lineFeed(); break;
        case 13: display.setCursor(display.cursorRow(), 0); break;
        default: {
            display.put(display.cursorRow(), display.cursorColumn(), byte, attribute_);
            // The wrap comes right after the last column is filled, not before the next character,
            // so a glyph in the bottom right cell scrolls the screen at once.
            const int column = display.cursorColumn() + 1;
            if (column >= display.columns()) {
                display.setCursor(display.cursorRow(), 0);
                lineFeed();
            } else {
                display.setCursor(display.cursorRow(), column);
            }
        }
        }
    }
}

void Console::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void Console::WriteClipped(std::string_view text) {
    pc::Display& display = machine_.display();
    const int row = display.cursorRow();
    int column = display.cursorColumn();
    for (const char c : text) {
        if (column >= display.columns()) break;
        display.put(row, column, static_cast<std::uint8_t>(c), attribute_);
        ++column;
    }
    display.setCursor(row, std::min(column, display.columns() - 1));
}

void Console::ClearToEndOfLine() {
    pc::Display& display = machine_.display();
    for (int column = display.cursorColumn(); column < display.columns(); ++column)
        display.put(display.cursorRow(), column, ' ', attribute_);
}

void Console::GotoXY(int column, int row) {
    pc::Display& display = machine_.display();
    column = std::clamp(column, 1, display.columns());
    row = std::clamp(row, 1, display.rows());
    display.setCursor(row - 1, column - 1);
}

int Console::WhereX() const { return machine_.display().cursorColumn() + 1; }
int Console::WhereY() const { return machine_.display().cursorRow() + 1; }

void Console::SetCursorShape(int start, int end) { machine_.display().setCursorShape(start, end); }

int Console::ScreenWidth() const { return machine_.display().columns(); }
int Console::ScreenHeight() const { return machine_.display().rows(); }

}  // namespace numberer
