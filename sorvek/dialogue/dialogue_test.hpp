// For the tests of the dialogue: a job with the dialogue's error handler,
// lines run from one to another, and whole programs run in-process.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/script/script_backend.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/job/job_test.hpp"
#include "sorvek/job/lines.hpp"
#include "testkit/answers.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek::testing {

// 247 printable characters, as long as a delivered resident keytext.
inline Bytes testKeytext() {
    const Bytes words = "Seven pale quinces drift over the jagged weir; ";
    Bytes text;
    while (text.size() < 247) text += words;
    return text.substr(0, 247);
}

// A test job whose errors go to the dialogue's handler (lines 100 and 101),
// with the trap armed and the alphabet set as line 40 leaves them.
struct DialogueJob : TestJob {
    explicit DialogueJob(const std::string& keys = "", pc::ScriptOptions options = {})
        : TestJob(keys, std::move(options), &errorLines) {
        job.armErrorTrap();
        job.state.alphabetSize = alphabetSymbols;
    }

    // The whole program over the dialogue; gives the exit status.
    int runProgram(const Bytes& resident = testKeytext()) {
        return runProgram(cipherDialogue(resident));
    }
    // The job loop over `dialogue`; gives the exit status.
    int runProgram(const LineTable& dialogue) {
        try {
            sorvek::runJobLoop(job, dialogue);
        } catch (const pc::ProgramExit& exit) {
            return exit.status;
        }
    }

    // The lines from `from` on, as the job loop runs them, up to the first
    // line in `until` (or the rerun question); gives that line.
    int runLines(int from, std::set<int> until, const Bytes& resident = testKeytext()) {
        const LineTable lines = cipherDialogue(resident);
        until.insert(line::rerun);
        int next = from;
        while (!until.contains(next)) {
            try {
                next = lines.at(next)(job);
            } catch (const ResumeAtLine& resume) {
                next = resume.line;
            } catch (const AbandonJob&) {
                next = line::rerun;
            }
        }
        return next;
    }

    const std::string& log() const { return backend->snapshotLog(); }

    static inline DialogueErrorHandler errorLines;
};

}  // namespace sorvek::testing
