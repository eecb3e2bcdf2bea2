// The program frame of sorvek: the job loop over the lines of the dialogue,
// its own lines 0 and 72, and the error handler of lines 100 and 101.
//
// The loop runs one line after another, each giving the number of the next.
// A ResumeAtLine of the error trap carries it on at that line; an
// AbandonJob (ESC at a letter prompt) at the rerun question; an
// UntrappedError, or an error raised outside any attempt, is reported and
// ends the program.
#pragma once
#include <functional>
#include <map>

#include "sorvek/job/job.hpp"

namespace sorvek {

// One line of the program: does its work and gives the number of the line
// that follows.
using LineStep = std::function<int(Job&)>;
using LineTable = std::map<int, LineStep>;

// Line 0: screen, clearing (job state, files, generator, trap) and banner.
int startJob(Job& job);
// Line 72: "(R)erun"; a new job, or the end of the program.
int askRerun(Job& job);

// Lines 100 and 101, the error handler of the dialogue: a beep and the
// message of the error, if it has one; then an overflow retries the
// operation, out of memory goes on to the report (line 67), a failing file
// question (lines 41, 45, 49) or keyfile (lines 30, 47: from line 46) is
// asked again, a plot screen that cannot be shown (line 65) becomes screen 1;
// any other error is shown with its line, and the line goes on after the
// operation. A keyfile that cannot be opened again during the run (line 30)
// is not asked for again: the run goes on after the failed opening, which
// ends it.
class DialogueErrorHandler final : public ErrorHandler {
public:
    TrapOutcome handle(Job& job) override;
};

// The job loop. Lines 0 and 72 are the frame's own; the rest comes from
// `dialogue` (a missing line 40 arms the trap and goes to the rerun
// question). Never returns: the program ends with pc::ProgramExit.
[[noreturn]] void runJobLoop(Job& job, const LineTable& dialogue);

}  // namespace sorvek
