// The dialogue and run of a sorvek job as the lines 40 to 71 that the job
// loop carries out.
#pragma once
#include <string>

#include "sorvek/dialogue/frame.hpp"

namespace sorvek {

// Lines 40 to 71, with the keytext every job starts from.
LineTable cipherDialogue(Bytes residentKeytext);

// The job loop over that dialogue. The file the resident keytext came from
// is never opened for output or append. Ends with pc::ProgramExit.
[[noreturn]] void runSorvek(Job& job, const Bytes& residentKeytext,
                            const std::string& residentKeytextFile = "");

}  // namespace sorvek
