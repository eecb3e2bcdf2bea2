// The dialogue of numberer: the title, the questions and the two passes
// over a job, on the screen.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "numberer/screen/console.hpp"
#include "numberer/record/job.hpp"
#include "numberer/passes/passes.hpp"
#include "platform/machine.hpp"

namespace numberer {

// The conditional selection: Enter or Esc accepts, "0" switches the plain
// variant, "1" to "9" switch their digit and the plain variant off.
void SelectConditionals(Console& console, std::array<bool, 10>& flags);
// All questions of a job, from the cursor on; the output file is asked again
// while it is the input file.
void AskQuestions(Job& job);

// The whole dialogue; returns the exit status (the error number after a
// failed file operation). errorList receives the source errors, one
// "FILE:LINE: message" line each, to print once the screen is given back.
int RunNumberer(pc::Machine& machine, std::string& errorList);
// The same, the source errors left in the job: finished holds it when the
// run has gone to its end (a status, not an exception).
int RunNumberer(pc::Machine& machine, std::unique_ptr<Job>& finished);

}  // namespace numberer
