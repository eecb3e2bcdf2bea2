#include "sorvek/terminal_check.hpp"

#include <string>

namespace sorvek {

namespace {

Bytes repeated(int count, std::uint8_t byte) {
    return Bytes(static_cast<std::size_t>(count), static_cast<char>(byte));
}

void printLine(Console& console, const Bytes& text) {
    console.printText(text);
    console.printLineEnd();
}

}  // namespace

void terminalCheck(Services& services) {
    Console& console = services.console;
    console.clearScreen();
    printLine(console, " SORVEK M2.0 - console check");

    // Box drawing and glyphs of bytes that are not control codes here.
    printLine(console, "\xC9" + repeated(20, 0xCD) + "\xBB");
    const Bytes samples = " \x01 \x02 \x03 \x04 \x05 \x06 \x08 \xB0\xB1\xB2\xDB ";
    printLine(console, "\xBA" + samples + "\xBA");
    printLine(console, "\xC8" + repeated(20, 0xCD) + "\xBC");

    console.setTextColors(Int16(14), Int16(1));
    console.printText("Yellow on blue");
    console.setTextColors(Int16(7), Int16(0));
    console.printText(" ");
    console.setTextColors(Int16(28), Int16(0));
    console.printText("Blinking");
    console.setTextColors(Int16(7), Int16(0));
    console.printLineEnd();

    const Bytes line = console.inputLine(Bytes("Type a line: "));
    printLine(console, "You typed: " + line);

    printLine(console, "Press keys; ESC ends");
    for (;;) {
        const pc::KeyEvent key = console.readKey();
        if (key.ascii == 27) break;
        printLine(console, "Key " + std::to_string(key.ascii) + " " + std::to_string(key.scan));
    }
    console.beep();
    console.printText("Raising error 53");
    raiseError(err::fileNotFound);
}

}  // namespace sorvek
