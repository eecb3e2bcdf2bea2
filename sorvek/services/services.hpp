// The run-time of sorvek in one place: console, files, screens, generator,
// and the program's clear-all, end and untrapped-error report.
#pragma once
#include <optional>

#include "platform/machine.hpp"
#include "sorvek/services/console.hpp"
#include "sorvek/services/files.hpp"
#include "sorvek/services/random_generator.hpp"
#include "sorvek/services/screens.hpp"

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
// the program's own to clear). Screen and cursor untouched. A file whose last
// bytes cannot be written still raises its error, after all are closed.
void clearAll(Services& services);

// Closes all files, restores the start-up display mode if it was changed,
// restores the cursor (visible, start-up shape) and ends the program: throws
// pc::ProgramExit{status}. If closing a file fails, the exit says so: its
// message names the error and a status of 0 becomes the error's status.
[[noreturn]] void endProgram(Services& services, int status = 0);

// The exit status of a program ended by an untrapped error: the error number
// when it is 1 to 255, else 255.
int exitStatusForError(int number);

// Restores the start-up display mode first (so the report is not cleared
// away), then attribute 7, a line end, "Error N" and, when the operation is
// known and N < 256, " at pgm-ctr: M"; then endProgram with
// exitStatusForError(N).
[[noreturn]] void reportUntrapped(Services& services, int number,
                                  std::optional<std::int32_t> programCounter);

}  // namespace sorvek
