#include "sorvek/dialogue/run.hpp"

#include <cstdint>

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/transform.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"
#include "sorvek/services/time_of_day.hpp"

namespace sorvek {

namespace {

// Overwrites a file with `count` blanks, closes everything and deletes it.
// The first blank that cannot be written ends the overwriting: the rest
// would fail the same way.
void overwriteAndDelete(Job& job, Int16 number, const Bytes& name, Single count) {
    JobState& s = job.state;
    FileTable& files = job.services.files;
    job.attempt([&] { files.openFile(number, name, FileMode::forOutput); });
    // Counted whole: a single stops growing by 1 at 2^24, where the count
    // itself stops.
    for (std::int64_t n = 1; n <= std::int64_t(count); ++n) {
        s.loopCount = static_cast<Single>(n);
        if (!job.attempt([&] { files.writeText(number, " "); })) break;
    }
    job.attempt([&] { files.closeAllFiles(); });
    job.attempt([&] { files.deleteFile(name); });
}

}  // namespace

Real clockSeconds(const Bytes& time) {
    const Int16 colon = findText(i16(1), time, ":");
    const Bytes hours = colon.value() == 0 ? time : leftPart(time, colon - i16(1));
    return 3600 * textToNumber(hours) + 60 * textToNumber(midPart(time, i16(4), i16(2))) +
           textToNumber(rightPart(time, i16(2)));
}

int startRun(Job& job) {
    JobState& s = job.state;
    job.line(63);
    if (s.keyfileCycle.value() != 0) {
        s.keyfileCycle = i16(0);
        if (s.fontOnlyAnswer.value() == 0) {
            reopenKeyfile(job);
            skipKeyfile(job);
        }
    }

    job.line(64);
    s.currentBank = i16(1);
    job.attempt([&] { s.keytextLength = s.keystringToKeytext * s.keytextLength; });
    s.keytextIndex = i16(0);
    if (s.displayMode.value() != 0) {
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
    return 65;
}

int selectPlotScreen(Job& job) {
    JobState& s = job.state;
    job.line(65);
    if (s.displayMode.value() > 2)
        job.attempt([&] { job.services.screens.selectScreen(s.screenMode); });
    if (s.displayMode.value() == 3) drawPlotFrame(job);
    return 66;
}

int timeRun(Job& job) {
    JobState& s = job.state;
    Services& sv = job.services;
    job.line(66);
    endLine(job);
    job.attempt([&] { s.startTime = timeOfDay(sv.machine); });
    const long errorsBefore = job.errorsHandled();
    runCipherLoop(job);
    job.attempt([&] { s.endTime = timeOfDay(sv.machine); });
    job.attempt([&] { sv.console.beep(); });
    job.attempt([&] { sv.files.closeAllFiles(); });
    job.attempt([&] {
        s.runSeconds = storeSingle(clockSeconds(s.endTime) - clockSeconds(s.startTime));
    });
    // An error of the run (a full disk, say) stays readable until a key is
    // typed: the report clears the screen, and its clean-up offers to destroy
    // the input.
    if (s.displayMode.value() != 0 || s.outFileName.empty() || job.errorsHandled() != errorsBefore)
        job.attempt([&] { sv.console.waitKeys(i16(1)); });
    return 67;
}

int printReport(Job& job) {
    JobState& s = job.state;
    job.line(67);
    clearScreen(job);
    printLine(job, {"Began", s.verb, "ion ", s.startTime});
    printLine(job, {"Ended", s.verb, "ion ", s.endTime});
    // A run over midnight has a negative difference.
    const Real seconds = s.runSeconds < 0 ? Real(s.runSeconds) + 86400 : Real(s.runSeconds);
    printLine(job, {"Run time:", formatNumber(seconds), "seconds"});

    job.line(68);
    endLine(job);
    job.attempt([&] {
        Console& console = job.services.console;
        const Int16 check = i16(32) + s.plainCheck;
        console.printNumber(s.plainCount);
        console.printText("plaintext chrs; check:");
        console.printNumber(check);
        console.printText(charFromCode(check));
        console.printLineEnd();
    });
    printLine(job, {formatNumber(s.cipherCount), "ciphertext chrs"});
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
    return 69;
}

int offerCleanup(Job& job) {
    JobState& s = job.state;
    job.line(69);
    if (s.inFileName.empty()) return 71;
    endLine(job);
    printWithoutLineEnd(job, {"(O)verwrite ", s.inLabel, " ", s.inFileName});
    s.promptLetters = "OoYy";
    if (askLetter(job).value() == 0) return 71;

    job.line(70);
    printLine(job, {"   Wait"});
    overwriteAndDelete(job, fileNumber::input, s.inFileName, s.cipherCount);
    if (!s.outFileName.empty()) {
        printWithoutLineEnd(
            job, {"   (R)ename ", s.outLabel, " ", s.outFileName, " as ", s.inFileName});
        s.promptLetters = "RrYy";
        if (askLetter(job).value() != 0)
            job.attempt([&] { job.services.files.renameFile(s.outFileName, s.inFileName); });
    }
    return 71;
}

int offerKeyfileCleanup(Job& job) {
    JobState& s = job.state;
    job.line(71);
    if (s.keyfileCycle.value() == 0) return 72;
    endLine(job);
    printWithoutLineEnd(job, {"(O)verwrite keyfile ", s.keyfileName});
    s.promptLetters = "OoYy";
    if (askLetter(job).value() == 0) return 72;
    endLine(job);
    printLine(job, {"Wait"});
    overwriteAndDelete(job, fileNumber::keyfile, s.keyfileName, s.keyfileSize);
    return 72;
}

}  // namespace sorvek
