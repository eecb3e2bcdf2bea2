// The run-time of sorvek in one place: console, files, screens, generator,
// and the program's clear-all, end and untrapped-error report.
#pragma once
#include <optional>

#include "console.hpp"
#include "files.hpp"
#include "machine.hpp"
#include "screen.hpp"

namespace sorvek {

struct Services {
    explicit Services(pc::Machine& m) : machine(m), console(m), screens(console) {}

    pc::Machine& machine;
    Console console;
    FileTable files;
    Screens screens;
    RandomGenerator random;
};

// Closes all files and resets the generator (the job state and the trap are
// the program's own to clear). Screen and cursor untouched.
void clearAll(Services& services);

// Closes all files, restores the start-up display mode if it was changed,
// restores the cursor and ends the program (throws pc::ProgramExit).
[[noreturn]] void endProgram(Services& services, int status = 0);

// Attribute 7, a line end, "Error N", " at pgm-ctr: M" when the operation is
// known and N < 256, then endProgram with the error number as exit status.
[[noreturn]] void reportUntrapped(Services& services, int number,
                                  std::optional<std::int32_t> programCounter);

}  // namespace sorvek
