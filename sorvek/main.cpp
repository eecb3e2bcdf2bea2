// sorvek: a console check of the run-time until the job loop takes over.
#include <iostream>
#include <memory>
#include <string>

#include "machine.hpp"
#include "services.hpp"

namespace {

using sorvek::Bytes;

Bytes repeated(int count, std::uint8_t byte) {
    return Bytes(static_cast<std::size_t>(count), static_cast<char>(byte));
}

void printLine(sorvek::Console& console, const Bytes& text) {
    console.printText(text);
    console.printLineEnd();
}

void consoleCheck(sorvek::Services& services) {
    sorvek::Console& console = services.console;
    console.clearScreen();
    printLine(console, " SORVEK M2.0 - console check");

    // Box drawing and glyphs of bytes that are not control codes here.
    printLine(console, "\xC9" + repeated(20, 0xCD) + "\xBB");
    const Bytes samples = " \x01 \x02 \x03 \x04 \x05 \x06 \x08 \xB0\xB1\xB2\xDB ";
    printLine(console, "\xBA" + samples + "\xBA");
    printLine(console, "\xC8" + repeated(20, 0xCD) + "\xBC");

    console.setTextColors(sorvek::Int16(14), sorvek::Int16(1));
    console.printText("Yellow on blue");
    console.setTextColors(sorvek::Int16(7), sorvek::Int16(0));
    console.printText(" ");
    console.setTextColors(sorvek::Int16(28), sorvek::Int16(0));
    console.printText("Blinking");
    console.setTextColors(sorvek::Int16(7), sorvek::Int16(0));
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
    sorvek::raiseError(sorvek::err::fileNotFound);
}

}  // namespace

int main() {
    std::unique_ptr<pc::Machine> machine;
    try {
        machine = pc::Machine::fromEnvironment();
    } catch (const pc::StartupError& e) {
        std::cerr << "sorvek: " << e.what() << '\n';
        return 2;
    }
    try {
        sorvek::Services services(*machine);
        try {
            consoleCheck(services);
            sorvek::endProgram(services);
        } catch (const sorvek::RuntimeError& e) {
            // No trap is armed here: every error is untrapped.
            sorvek::reportUntrapped(services, e.number(), 1);
        }
    } catch (const pc::ProgramExit& exit) {
        machine->finish();
        if (!exit.message.empty()) std::cerr << exit.message << '\n';
        return exit.status;
    } catch (const std::exception& e) {
        machine->finish();
        std::cerr << "sorvek: " << e.what() << '\n';
        return 1;
    }
}
