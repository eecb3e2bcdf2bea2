// The dialogue and run of a sorvek job as the lines 40 to 71 that the job
// loop carries out.
#pragma once
#include "sorvek/dialogue/frame.hpp"

namespace sorvek {

// Lines 40 to 71, with the keytext every job starts from.
LineTable cipherDialogue(Bytes residentKeytext);

// The job loop over that dialogue. Ends with pc::ProgramExit.
[[noreturn]] void runSorvek(Job& job, const Bytes& residentKeytext);

}  // namespace sorvek
