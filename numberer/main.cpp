// numberer: start-up, the title box and the questions of a job.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "console.hpp"
#include "machine.hpp"
#include "prompts.hpp"

namespace {

void runQuestions(numberer::Console& console) {
    using namespace numberer;
    console.DrawTitleBox({"Program to put Line Numbers", "on a", "BASIC Program Without Numbers", "",
                          "80x87 CoProcessor not Required", "", "Labels in, line numbers out", "",
                          "", ""});
    console.TimedPause(1.0);
    console.ResetScreen();

    console.GotoXY(1, 12);
    std::string inputName, outputName;
    AskFileName(console, "Enter Input  File", true, inputName);
    AskFileName(console, "Enter Output File", false, outputName);
    std::int32_t start = AskNumber(console, "Starting Line", 100);
    std::int32_t step = AskNumber(console, "Line Increment", 10);
    const bool suppressComments = AskYesNo(console, "Suppress Comments ?");
    const bool eliminateBlanks = AskYesNo(console, "Eliminate Blanks ?");
    if (start <= 0)
        start = 100;
    if (step <= 0)
        step = 10;

    console.WriteLine(" Numbering from " + std::to_string(start) + " in steps of " +
                      std::to_string(step) + (suppressComments ? ", comments dropped" : "") +
                      (eliminateBlanks ? ", blanks squeezed" : ""));
    console.GotoXY(1, 24);
    console.Beep();
    console.Touch();
}

}  // namespace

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
        numberer::Console console(*machine);
        numberer::ConsoleSession session(console);
        runQuestions(console);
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
