// A pixel screen on the terminal, for the tmux runs: screen 1 with a frame,
// a single point and a line of text, the cursor left on; any key ends it.
#include <iostream>

#include "platform/machine.hpp"

int main() {
    try {
        auto machine = pc::Machine::fromEnvironment();
        machine->setMode(1);
        pc::Display& d = machine->display();
        for (int x = 200; x <= 300; ++x) {
            d.setPixel(x, 100, 3);
            d.setPixel(x, 180, 3);
        }
        for (int y = 100; y <= 180; ++y) {
            d.setPixel(200, y, 2);
            d.setPixel(300, y, 2);
        }
        d.setPixel(101, 51, 1);  // a lone point: terminal row 7, column 26
        const char* text = "Pixel check";
        for (int i = 0; text[i]; ++i) d.put(0, i, static_cast<std::uint8_t>(text[i]), 3);
        machine->readKey();
        machine->finish();
    } catch (const pc::StartupError& e) {
        std::cerr << "pixel_demo: " << e.what() << '\n';
        return 2;
    } catch (const pc::ProgramExit& e) {
        if (!e.message.empty()) std::cerr << e.message << '\n';
        return e.status;
    }
    return 0;
}
