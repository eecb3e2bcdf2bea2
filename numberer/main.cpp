// numberer: puts line numbers on a BASIC program written with labels.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "numberer/driver.hpp"
#include "platform/machine.hpp"

int main() {
    std::unique_ptr<pc::Machine> machine;
    try {
        machine = pc::Machine::fromEnvironment();
    } catch (const pc::StartupError& e) {
        std::cerr << "numberer: " << e.what() << '\n';
        return 2;
    }

    int status = 0;
    std::string message;
    try {
        status = numberer::RunNumberer(*machine);
    } catch (const pc::ProgramExit& exit) {
        status = exit.status;
        message = exit.message;
    } catch (const std::exception& e) {
        status = 1;
        message = std::string("numberer: ") + e.what();
    }
    // The terminal is restored first, so the message lands below the screen.
    machine->finish();
    if (!message.empty())
        std::cerr << message << '\n';
    return status;
}
