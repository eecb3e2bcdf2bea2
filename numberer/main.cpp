// numberer: puts line numbers on a BASIC program written with labels. With
// arguments a command-line tool without a screen, without them the dialogue.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "numberer/command/command.hpp"
#include "numberer/dialogue/driver.hpp"
#include "platform/machine.hpp"
#include "platform/safe_output/safe_output.hpp"

namespace {

int RunDialogue() {
    std::unique_ptr<pc::Machine> machine;
    try {
        machine = pc::Machine::fromEnvironment();
    } catch (const pc::StartupError& e) {
        std::cerr << "numberer: " << e.what() << '\n';
        return 2;
    }

    int status = 0;
    std::string message;
    std::unique_ptr<numberer::Job> finished;
    try {
        status = numberer::RunNumberer(*machine, finished);
    } catch (const pc::ProgramExit& exit) {
        status = exit.status;
        message = exit.message;
    } catch (const std::exception& e) {
        status = 1;
        message = std::string("numberer: ") + e.what();
    }
    // The terminal is restored first, so that what follows lands below the
    // screen: the errors the screen showed only one at a time.
    machine->finish();
    if (finished) numberer::WriteErrorList(*finished, std::cerr);
    if (!message.empty()) std::cerr << message << '\n';
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: no file may take a closed standard stream's
    // place and get what is written to it.
    if (!pc::openClosedStandardStreams()) return 2;
    if (argc <= 1) return RunDialogue();
    const int status = numberer::RunCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
    if (!std::cout.flush()) {
        std::cerr << "numberer: cannot write the standard output\n";
        return 3;
    }
    return status;
}
