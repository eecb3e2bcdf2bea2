#include "sorvek/terminal_check.hpp"

#include <string>
#include <vector>

namespace sorvek {

namespace {

// Places on the screen, rows and columns counted from 1.
constexpr int tableFrameRow = 3;  // the glyph rows follow, then the bottom of the frame
constexpr int tableFrameColumn = 3;
constexpr int coloursColumn = 41;
constexpr int coloursRow = 4;  // background 0; 1 to 7 follow, then the blinking row
constexpr int lineRow = 21;
constexpr int keysTitleRow = 22;
constexpr int firstKeysRow = 23;  // the keys fill the rows from here to the last
constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr std::uint8_t escape = 27;
constexpr std::uint8_t grey = 7;

const char hexDigits[] = "0123456789ABCDEF";

// Cells are written as they are, so that every byte shows its glyph, also
// those that printing takes as control codes (7, 9 to 13, 28 to 31).
void putGlyph(pc::Display& display, int row, int column, std::uint8_t byte) {
    display.put(row - 1, column - 1, byte, grey);
}

void putText(pc::Display& display, int row, int column, const Bytes& text) {
    for (std::size_t i = 0; i < text.size() && column <= screenColumns; ++i, ++column)
        putGlyph(display, row, column, static_cast<std::uint8_t>(text[i]));
}

void clearRow(pc::Display& display, int row) {
    for (int column = 1; column <= screenColumns; ++column) putGlyph(display, row, column, ' ');
}

// Byte 16 r + c in row r and column c, hexadecimal digits along both sides,
// in a double frame.
void drawGlyphTable(pc::Display& display) {
    const int top = tableFrameRow, bottom = tableFrameRow + 17;
    const int left = tableFrameColumn, right = tableFrameColumn + 34;
    for (int c = 0; c < 16; ++c)
        putGlyph(display, top - 1, left + 2 + 2 * c, static_cast<std::uint8_t>(hexDigits[c]));
    putGlyph(display, top, left, 0xC9);
    putGlyph(display, top, right, 0xBB);
    putGlyph(display, bottom, left, 0xC8);
    putGlyph(display, bottom, right, 0xBC);
    for (int column = left + 1; column < right; ++column) {
        putGlyph(display, top, column, 0xCD);
        putGlyph(display, bottom, column, 0xCD);
    }
    for (int r = 0; r < 16; ++r) {
        const int row = top + 1 + r;
        putGlyph(display, row, 1, static_cast<std::uint8_t>(hexDigits[r]));
        putGlyph(display, row, left, 0xBA);
        putGlyph(display, row, right, 0xBA);
        for (int c = 0; c < 16; ++c)
            putGlyph(display, row, left + 2 + 2 * c, static_cast<std::uint8_t>(16 * r + c));
    }
}

// Every foreground on every background, and every foreground blinking, each
// sample its digit and a blank, through the console's colour numbers.
void drawColours(Console& console) {
    console.setCursor(Int16(2), Int16(coloursColumn));
    console.printText("Foreground 0-F on background 0-7, blink");
    for (int row = 0; row <= 8; ++row) {
        const bool blinking = row == 8;
        console.setCursor(Int16(coloursRow + row), Int16(coloursColumn));
        console.printText(blinking ? Bytes("blink") : "bg " + Bytes(1, hexDigits[row]));
        console.setCursor(Int16(coloursRow + row), Int16(coloursColumn + 6));
        for (int fg = 0; fg < 16; ++fg) {
            console.setTextColors(Int16(blinking ? 16 + fg : fg), Int16(blinking ? 0 : row));
            console.printText(Bytes(1, hexDigits[fg]) + " ");
        }
        console.setTextColors(Int16(7), Int16(0));
    }
}

void drawCheckScreen(Console& console) {
    console.clearScreen();
    console.printText(" SORVEK M2.0 - console check");
    drawGlyphTable(console.machine().display());
    drawColours(console);
}

// The key events, oldest first, laid out from the first keys row to the
// last; when they do not fit, the oldest go.
void showKeys(Console& console, std::vector<Bytes>& keys) {
    pc::Display& display = console.machine().display();
    auto layout = [&](bool draw) {
        int row = firstKeysRow, column = 1;
        for (const Bytes& key : keys) {
            if (column + static_cast<int>(key.size()) - 1 > screenColumns) {
                ++row;
                column = 1;
            }
            if (row > screenRows) return false;
            if (draw) putText(display, row, column, key);
            column += static_cast<int>(key.size()) + 1;
        }
        return true;
    };
    while (!layout(false)) keys.erase(keys.begin());
    for (int row = firstKeysRow; row <= screenRows; ++row) clearRow(display, row);
    layout(true);
    console.machine().touch();
}

// What was typed, every byte as its glyph, cut to the row.
Bytes typedLine(const Bytes& line) {
    const Bytes label = "You typed: ";
    const std::size_t room = screenColumns - label.size();
    if (line.size() <= room) return label + line;
    return label + line.substr(0, room - 3) + "...";
}

}  // namespace

void terminalCheck(Services& services) {
    Console& console = services.console;
    drawCheckScreen(console);
    // ESC in the line editor only takes back what was typed.
    putText(console.machine().display(), keysTitleRow, 1, "ENTER, then keys; ESC ends");
    console.setCursor(Int16(lineRow), Int16(1));
    const Bytes line = console.inputLine(Bytes("Type a line: "));

    // The edit may have scrolled or cleared the screen (its echo acts on
    // control codes): draw it again.
    drawCheckScreen(console);
    pc::Display& display = console.machine().display();
    putText(display, lineRow, 1, typedLine(line));
    console.setCursor(Int16(keysTitleRow), Int16(1));
    console.printText("Press keys; ESC ends. Each key as (ASCII byte,scan code):");

    std::vector<Bytes> keys;
    for (;;) {
        const pc::KeyEvent key = console.readKey();
        if (key.ascii == escape) break;
        keys.push_back("(" + std::to_string(key.ascii) + "," + std::to_string(key.scan) + ")");
        showKeys(console, keys);
    }
}

}  // namespace sorvek
