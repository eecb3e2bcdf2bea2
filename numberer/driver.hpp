// The main program of numberer: the title, the questions and the two passes
// over a job.
#pragma once
#include <array>

#include "numberer/console.hpp"
#include "numberer/job.hpp"
#include "platform/machine.hpp"

namespace numberer {

// The conditional selection: Enter or Esc accepts, "0" switches the plain
// variant, "1" to "9" switch their digit and the plain variant off.
void SelectConditionals(Console& console, std::array<bool, 10>& flags);
// All questions of a job, from the cursor on; the output file is asked again
// while it is the input file.
void AskQuestions(Job& job);
// Both passes, the closing line and the close of the output file. Throws
// FileError.
void RunPasses(Job& job);

// The whole program; returns the exit status (the error number after a failed
// file operation).
int RunNumberer(pc::Machine& machine);

}  // namespace numberer
