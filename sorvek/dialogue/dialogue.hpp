// The dialogue and run of a sorvek job as the lines 40 to 71 that the job
// loop carries out.
#pragma once
#include <string>

#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/dialogue/frame.hpp"

namespace sorvek {

// Lines 40 to 71, with the keytext every job starts from.
LineTable cipherDialogue(Bytes residentKeytext);

// The key of a job set up from its answers (values.answers) without a
// question, by the steps the lines 42 to 62 take for the same answers: the
// keytext and its changes, the keyfile and its skip, the key stream's
// options, the display, the passwords, the keystring and the fontstring with
// its permutations. The job has begun (beginJob, takeMode) and its input is
// open; the output and the run (lines 63 to 66) follow.
void setUpKey(Job& job, DialogueValues& values, const Bytes& residentKeytext);

// The job loop over that dialogue. The file the resident keytext came from
// is never opened for output or append. Ends with pc::ProgramExit.
[[noreturn]] void runSorvek(Job& job, const Bytes& residentKeytext,
                            const std::string& residentKeytextFile = "");

}  // namespace sorvek
