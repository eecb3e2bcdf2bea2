/*
 * Asks for a job's direction and its two files and applies the answers to the job's state. Each
 * line's function reads its answer into DialogueValues, hands the answers to takeMode,
 * openInputFile or openOutputFile, and returns the line to run next. beginJob must come before
 * takeMode, because the file prompts are built from the labels the two leave behind.
 */
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/lines.hpp"

#include <utility>

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/job/run_output.hpp"

namespace sorvek {

// The conversion runs inside the attempt, so its overflow reaches the trap too: for 40000
// storeInt16 raises before the assignment, and the field keeps its old value.
void askNumber(Job& job, const std::optional<Bytes>& prompt, Int16& field) {
    job.attempt([&] { field = storeInt16(job.services.console.inputNumber(prompt)); });
}

void askNumber(Job& job, const std::optional<Bytes>& prompt, Single& field) {
    job.attempt([&] { field = storeSingle(job.services.console.inputNumber(prompt)); });
}

void askNumber(Job& job, question::Id id, Int16& field) {
    askNumber(job, Bytes(questionRow(id).prompt), field);
}

void askNumber(Job& job, question::Id id, Single& field) {
    askNumber(job, Bytes(questionRow(id).prompt), field);
}

void askText(Job& job, const std::optional<Bytes>& prompt, Bytes& field, bool masked) {
    job.attempt([&] { field = job.services.console.inputLine(prompt, masked); });
}

void listFiles(Job& job) {
    job.attempt([&] {
        // The listing only helps to answer the question: if it fails the
        // question still comes, or a failing directory would ask forever.
        try {
            job.services.files.listDirectory(job.services.console);
        } catch (const RuntimeError& e) {
            // A fatal error goes on to the surrounding attempt; other runtime errors end here,
            // unseen by the trap.
            if (e.fatal()) throw;
        }
    });
}

void askFileName(Job& job, const Bytes& prompt, Bytes& field) {
    listFiles(job);
    askText(job, prompt, field);
}

void askFileName(Job& job, question::Id id, Bytes& field) {
    askFileName(job, Bytes(questionRow(id).prompt), field);
}

void beginJob(Job& job) {
    JobState& s = job.state;
    job.armErrorTrap();
    s.alphabetSize = alphabetSymbols;
    s.inLabel = "Plaintext file";
    s.outLabel = "Ciphertext file";
}

// The swap counts on the labels just set by beginJob; a second call without it would turn them
// back. Decrypting leaves encryptMode untouched, so it must already be 0.
void takeMode(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    if (answers.encrypt) {
        s.encryptMode = i16(1);
        s.verb = " encrypt";
    } else {
        std::swap(s.inLabel, s.outLabel);
        s.verb = " decrypt";
    }
}

void openInputFile(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.inFileName = answers.inFileName;
    if (!s.inFileName.empty()) {
        job.attempt([&] {
            job.services.files.openFile(fileNumber::input, s.inFileName, FileMode::forInput);
        });
    } else if (s.encryptMode.value() == 0) {
        // Raised inside an attempt so that the trap handles a missing name as it does a failed
        // open.
        job.attempt([] { raiseError(err::needCiphertext); });
    }
}

void openOutputFile(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.outFileName = answers.outFileName;
    if (!s.outFileName.empty()) {
        openRunOutput(job, s.outFileName);
    } else if (s.encryptMode.value() != 0) {
        job.attempt([] { raiseError(err::needCiphertext); });
    }
}

int askMode(Job& job, DialogueValues& values) {
    job.line(line::mode);
    beginJob(job);
    endLine(job);
    const Int16 choice = askLetter(job, question::mode);
    // 0 is a key that answers nothing. Returning this same line asks again, with beginJob run
    // afresh.
    if (choice.value() == 0) {
        job.attempt([&] { job.services.console.beep(); });
        return line::mode;
    }
    clearScreen(job);
    values.answers.encrypt = choice.value() > 2;
    takeMode(job, values.answers);
    return line::inputFile;
}

int askInputFile(Job& job, DialogueValues& values) {
    const JobState& s = job.state;
    job.line(line::inputFile);
    listFiles(job);
    // The verb brings its own leading blank, so the parts join to "Ciphertext file to decrypt? ".
    // The prompt is then already shown, and askText gets none.
    printWithoutLineEnd(job, {s.inLabel, " to", s.verb, "? "});
    askText(job, std::nullopt, values.answers.inFileName);
    openInputFile(job, values.answers);
    return line::keytextRestored;
}

int askOutputFile(Job& job, DialogueValues& values) {
    const JobState& s = job.state;
    job.line(line::outputFile);
    listFiles(job);
    printWithoutLineEnd(job, {s.outLabel, "? "});
    askText(job, std::nullopt, values.answers.outFileName);
    openOutputFile(job, values.answers);
    return line::keyStreamOptions;
}

}  // namespace sorvek
