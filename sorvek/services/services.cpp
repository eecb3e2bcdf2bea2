#include "sorvek/services/services.hpp"

#include <string>

namespace sorvek {

namespace {

// A 32-bit integer with a leading blank, or a minus sign when negative.
Bytes signedNumber(std::int64_t n) { return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n); }

// Back to the mode the program started in (which clears the display), if it
// was changed; the console starts over on the restored screen.
void restoreStartupMode(Services& services) {
    const int startup = services.screens.startupMode();
    if (services.machine.display().mode() == startup) return;
    services.machine.setMode(startup);
    services.console.resetForScreen();
}

}  // namespace

int exitStatusForError(int number) { return number >= 1 && number <= 255 ? number : 255; }

void clearAll(Services& services) {
    services.random.reset();
    services.files.releaseOutputs();
    services.files.closeAllFiles();
}

void endProgram(Services& services, int status) {
    std::string message;
    try {
        services.files.closeAllFiles();
    } catch (const RuntimeError& e) {
        // Data that could not be written must not end as a success.
        message = "Error " + std::to_string(e.number()) + " while closing files";
        if (status == 0) status = exitStatusForError(e.number());
    }
    restoreStartupMode(services);
    services.console.restoreStartupCursor();
    services.machine.touch();
    throw pc::ProgramExit{status, message};
}

void reportUntrapped(Services& services, int number, std::optional<std::int32_t> programCounter) {
    // Restoring the start-up mode clears the screen, so it comes first: the
    // report stays readable after the program has ended.
    restoreStartupMode(services);
    Console& console = services.console;
    console.setAttribute(7);
    console.printLineEnd();
    Bytes report = "Error" + signedNumber(number);
    if (number < 256 && programCounter) report += " at pgm-ctr:" + signedNumber(*programCounter);
    console.printText(report);
    endProgram(services, exitStatusForError(number));
}

}  // namespace sorvek
