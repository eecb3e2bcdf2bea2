// For the tests of the dialogue: a job with the dialogue's error handler, in
// a directory of its own, lines run from one to another, whole programs run,
// and the answers of a whole job as a key script.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/script_backend.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/job/job_test_support.hpp"

namespace sorvek::testing {

// 247 printable characters, as long as a delivered resident keytext.
inline Bytes testKeytext() {
    const Bytes words = "Seven pale quinces drift over the jagged weir; ";
    Bytes text;
    while (text.size() < 247) text += words;
    return text.substr(0, 247);
}

// The current directory moved into a temporary one for the test.
struct InTempDir {
    InTempDir() : previous(::getcwd(nullptr, 0)) {
        if (::chdir(dir.path.c_str()) != 0) throw std::runtime_error("chdir");
    }
    ~InTempDir() {
        if (previous && ::chdir(previous) != 0) std::abort();
        std::free(previous);
    }
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;

    TempDir dir;
    char* previous;
};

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
            sorvek::runProgram(job, dialogue);
        } catch (const pc::ProgramExit& exit) {
            return exit.status;
        }
    }

    // The lines from `from` on, as the job loop runs them, up to the first
    // line in `until` (or the rerun question); gives that line.
    int runLines(int from, std::set<int> until, const Bytes& resident = testKeytext()) {
        const LineTable lines = cipherDialogue(resident);
        until.insert(72);
        int next = from;
        while (!until.contains(next)) {
            try {
                next = lines.at(next)(job);
            } catch (const ResumeAtLine& resume) {
                next = resume.line;
            } catch (const AbandonJob&) {
                next = 72;
            }
        }
        return next;
    }

    const std::string& log() const { return backend->snapshotLog(); }

    static inline DialogueErrorHandler errorLines;
};

// The answers of one job in the order of its questions; nullopt for a
// question that is not asked. The defaults encrypt plain.txt into
// cipher.txt with the resident keytext and no keyfile.
struct JobAnswers {
    using Answer = std::optional<std::string>;
    Answer mode = "e";
    Answer input = "plain.txt{Enter}";
    Answer keytextMenu = "{Enter}";
    Answer keyfile = "{Enter}";
    Answer skip, fontOnly, addRandom, taps;
    Answer output = "cipher.txt{Enter}";
    Answer autokey = "{Enter}", generator = "{Enter}", security = "{Enter}";
    Answer display = "{Enter}";
    Answer correlation, screen;
    Answer passwords = "pw{Enter}", redo = "{Enter}";
    Answer keystringFontOnly = "{Enter}", noFontstring = "{Enter}";
    Answer permutations = "{Enter}";
    Answer typed;     // the plaintext typed during the run
    Answer afterRun;  // the key that ends the last screen of the run
    Answer overwriteInput = "{Enter}";
    Answer rename, overwriteKeyfile;
    Answer rerun = "{Enter}";

    std::string script() const {
        std::string keys;
        for (const Answer* a : {&mode, &input, &keytextMenu, &keyfile, &skip, &fontOnly, &addRandom,
                                &taps, &output, &autokey, &generator, &security, &display,
                                &correlation, &screen, &passwords, &redo, &keystringFontOnly,
                                &noFontstring, &permutations, &typed, &afterRun, &overwriteInput,
                                &rename, &overwriteKeyfile, &rerun})
            if (*a) keys += **a;
        return keys;
    }
};

}  // namespace sorvek::testing
