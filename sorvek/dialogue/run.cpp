#include "sorvek/dialogue/run.hpp"
#include "sorvek/job/lines.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/transform.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/job/run_output.hpp"
#include "sorvek/services/strings.hpp"
#include "sorvek/services/time_of_day.hpp"

namespace sorvek {

bool overwriteAndDelete(Job& job, const Bytes& name, const std::optional<FileIdentity>& used) {
    RunRecord& run = job.run;
    FileTable& files = job.services.files;
    if (used &&
        std::find(run.overwritten.begin(), run.overwritten.end(), *used) != run.overwritten.end()) {
        printLine(job, {"   ", name, " was overwritten already"});
        return false;
    }
    // A name that reaches no file is the overwrite's own error (53).
    if (const auto now = FileTable::statusOf(name)) {
        if (!used || now->identity != *used) {
            printLine(job, {"   ", name, " is not the file the run used: not overwritten"});
            return false;
        }
        if (!now->regular) {
            printLine(job, {"   ", name, " is not a regular file: not overwritten"});
            return false;
        }
        // A change made while the run read it is in no ciphertext.
        const std::optional<FileStatus>& read = run.inputAtStart;
        if (run.inputFile && *used == *run.inputFile && read &&
            (now->size != read->size || now->changeTime != read->changeTime)) {
            printLine(job, {"   ", name, " changed since the run read it: not overwritten"});
            return false;
        }
    }
    if (!job.attempt([&] { files.overwriteWithBlanks(name, used.value_or(FileIdentity{})); }))
        return false;
    if (used) run.overwritten.push_back(*used);
    job.attempt([&] { files.closeAllFiles(); });
    job.attempt([&] { files.deleteFile(name); });
    return true;
}

namespace {

// The file open as `number`, if one is.
std::optional<FileIdentity> openFileIdentity(Job& job, Int16 number) {
    std::optional<FileIdentity> identity;
    if (job.services.files.isOpen(number))
        job.attempt([&] { identity = job.services.files.status(number).identity; });
    return identity;
}

// One line instead of the clean-up: the run is incomplete, why, and what
// became of its files.
void reportIncompleteRun(Job& job) {
    // Each part wraps as a whole; the blank after it stays on its row.
    const std::vector<Bytes> parts = incompleteRunLine(job);
    endLine(job);
    job.attempt([&] {
        Console& console = job.services.console;
        for (const Bytes& part : parts) console.printText(part);
        console.printLineEnd();
    });
}

}  // namespace

Bytes countText(Single single, std::uint64_t total) {
    if (total > (std::uint64_t(1) << 24)) return formatNumber(static_cast<Real>(total), 15);
    return formatNumber(single);
}

namespace {

// The window title for as long as it lives, then the program's name again.
class WindowTitle {
public:
    WindowTitle(pc::Machine& machine, const std::string& title) : machine_(machine) {
        machine_.setTitle(title);
    }
    ~WindowTitle() { machine_.setTitle({}); }
    WindowTitle(const WindowTitle&) = delete;
    WindowTitle& operator=(const WindowTitle&) = delete;

private:
    pc::Machine& machine_;
};

}  // namespace

Real clockSeconds(const Bytes& time) {
    const Int16 colon = findText(i16(1), time, ":");
    const Bytes hours = colon.value() == 0 ? time : leftPart(time, colon - i16(1));
    return 3600 * textToNumber(hours) + 60 * textToNumber(midPart(time, i16(4), i16(2))) +
           textToNumber(rightPart(time, i16(2)));
}

int startRun(Job& job) {
    JobState& s = job.state;
    job.line(line::runStart);
    // The run begins: what it meets from here on decides whether the input
    // may be destroyed after it.
    job.run = RunRecord{};
    job.run.on = true;
    // The input as the run begins to read it: a wipe after the run wipes
    // only a file no one changed since.
    if (job.services.files.isOpen(fileNumber::input))
        job.attempt([&] { job.run.inputAtStart = job.services.files.status(fileNumber::input); });
    if (s.keyfileCycle.value() != 0) {
        s.keyfileCycle = i16(0);
        if (s.fontOnlyAnswer.value() == 0) {
            try {
                reopenKeyfile(job);
                skipKeyfile(job);
            } catch (const RunBroken&) {
                job.run.broken = true;
            }
        }
    }

    job.line(line::runHeading);
    s.currentBank = i16(1);
    job.attempt([&] { s.keytextLength = s.keystringToKeytext * s.keytextLength; });
    s.keytextIndex = i16(0);
    const DisplayKind& kind = displayKind(s.displayMode.value());
    if (!kind.echoesPlaintext) {
        clearScreen(job);
    } else {
        endLine(job);
        printWithoutLineEnd(job, {"Plaintext"});
        if (s.inFileName.empty()) {
            job.attempt([&] { job.services.console.beep(); });
            printLine(job, {"?  (ESC) ends"});
        } else {
            printLine(job, {":"});
        }
    }
    return line::runScreen;
}

int selectPlotScreen(Job& job) {
    JobState& s = job.state;
    job.line(line::runScreen);
    const DisplayKind& kind = displayKind(s.displayMode.value());
    if (kind.pixelScreen) job.attempt([&] { job.services.screens.selectScreen(s.screenMode); });
    if (kind.correlates) drawPlotFrame(job);
    return line::timedRun;
}

void runTimed(Job& job, bool wholeOnly) {
    JobState& s = job.state;
    Services& sv = job.services;
    RunRecord& run = job.run;
    endLine(job);
    job.attempt([&] { s.startTime = timeOfDay(sv.machine); });
    bool inputEnded = false;
    if (!run.broken) {
        try {
            inputEnded = runCipherLoop(job);
        } catch (const RunBroken&) {
            run.broken = true;
        }
    }
    job.attempt([&] { s.endTime = timeOfDay(sv.machine); });
    job.attempt([&] { sv.console.beep(); });
    checkKeyfileAtRunEnd(job);
    run.inputFile = openFileIdentity(job, fileNumber::input);
    run.keyfileFile = openFileIdentity(job, fileNumber::keyfile);
    // The output put in place, whole and on disk, or removed, before
    // anything may destroy the input.
    endRunFiles(job, inputEnded, wholeOnly);
    if (run.placed) run.outputFile = run.placed->identity;
    job.attempt([&] { sv.files.closeAllFiles(); });
    job.attempt(
        [&] { s.runSeconds = storeSingle(clockSeconds(s.endTime) - clockSeconds(s.startTime)); });
    run.on = false;
}

int timeRun(Job& job) {
    const JobState& s = job.state;
    Services& sv = job.services;
    job.line(line::timedRun);
    runTimed(job, false);
    if (!displayKind(s.displayMode.value()).echoesPlaintext || s.outFileName.empty()) {
        // The last screen of the run stays as it is: the title says what
        // the program waits for.
        WindowTitle waiting(sv.machine, "sorvek: press a key");
        job.attempt([&] { sv.console.waitKeys(i16(1)); });
    }
    return line::report;
}

int printReport(Job& job) {
    JobState& s = job.state;
    // A run that out of memory cut short ends here.
    job.run.on = false;
    job.line(line::report);
    clearScreen(job);
    printLine(job, {"Began", s.verb, "ion ", s.startTime});
    printLine(job, {"Ended", s.verb, "ion ", s.endTime});
    // A run over midnight has a negative difference.
    const Real seconds = s.runSeconds < 0 ? Real(s.runSeconds) + 86400 : Real(s.runSeconds);
    printLine(job, {"Run time:", formatNumber(seconds), "seconds"});

    job.line(line::keyfileReport);
    endLine(job);
    job.attempt([&] {
        Console& console = job.services.console;
        const Int16 check = i16(32) + s.plainCheck;
        console.printText(countText(s.plainCount, s.plainTotal));
        console.printText("plaintext chrs; check:");
        console.printNumber(check);
        console.printText(charFromCode(check));
        console.printLineEnd();
    });
    printLine(job, {countText(s.cipherCount, s.cipherTotal), "ciphertext chrs"});
    if (s.keyfileCycle.value() != 0) {
        endLine(job);
        printLine(job, {"Keyfile ", s.keyfileName, " used to chr", formatNumber(s.keyfilePos),
                        "on cycle", formatNumber(s.keyfileCycle)});
        if (s.keyfileCycle.value() > 1) {
            printWithoutLineEnd(job, {"Keyfile size:", formatNumber(s.keyfileSize), "chrs"});
        } else {
            s.keyfileSize = s.keyfilePos;
            printWithoutLineEnd(job, {"Keyfile not reused"});
        }
        endLine(job);
    }
    return line::inputOverwrite;
}

int offerCleanup(Job& job) {
    JobState& s = job.state;
    job.line(line::inputOverwrite);
    if (!confirmRunOutput(job)) {
        reportIncompleteRun(job);
        return line::rerun;
    }
    // A decryption onto the screen leaves the ciphertext the only copy.
    if (s.inFileName.empty() || (s.encryptMode.value() == 0 && s.outFileName.empty()))
        return line::keyfileOverwrite;
    endLine(job);
    printWithoutLineEnd(job, {"(O)verwrite ", s.inLabel, " ", s.inFileName});
    if (askLetterAfterPrompt(job, question::overwriteInput).value() == 0)
        return line::keyfileOverwrite;

    job.line(line::inputOverwritten);
    printLine(job, {"   Wait"});
    // The rename follows an input that was overwritten and deleted.
    if (overwriteAndDelete(job, s.inFileName, job.run.inputFile) && !s.outFileName.empty()) {
        printWithoutLineEnd(job,
                            {"   (R)ename ", s.outLabel, " ", s.outFileName, " as ", s.inFileName});
        if (askLetterAfterPrompt(job, question::rename).value() != 0)
            job.attempt([&] { job.services.files.renameFile(s.outFileName, s.inFileName); });
    }
    return line::keyfileOverwrite;
}

int offerKeyfileCleanup(Job& job) {
    JobState& s = job.state;
    job.line(line::keyfileOverwrite);
    if (s.keyfileCycle.value() == 0) return line::rerun;
    endLine(job);
    printWithoutLineEnd(job, {"(O)verwrite keyfile ", s.keyfileName});
    if (askLetterAfterPrompt(job, question::overwriteKeyfile).value() == 0) return line::rerun;
    endLine(job);
    printLine(job, {"Wait"});
    overwriteAndDelete(job, s.keyfileName, job.run.keyfileFile);
    return line::rerun;
}

}  // namespace sorvek
