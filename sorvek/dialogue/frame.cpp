#include "sorvek/dialogue/frame.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "sorvek/job/lines.hpp"

#include <stdexcept>
#include <string>

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/job/printing.hpp"

namespace sorvek {

TrapOutcome DialogueErrorHandler::handle(Job& job) {
    Console& console = job.services.console;
    JobState& s = job.state;
    const int code = s.errorCode.value();
    const std::int32_t where = s.errorLine;
    auto message = [&](const char* text) {
        console.printText(text);
        console.printLineEnd();
    };

    job.line(line::errorMessage);
    console.beep();
    // The error line below, for an error that has no message of its own.
    auto errorLine = [&] {
        console.printText("Error");
        console.printNumber(code);
        console.printText("in line");
        console.printNumber(where);
        console.printLineEnd();
    };
    bool said = true;
    switch (code) {
    case err::overflow: message("Overflow"); return TrapOutcome::retry();
    case err::outOfMemory: message("Out of memory"); return TrapOutcome::resumeAt(line::report);
    case err::needCiphertext: message("Need ciphertext file"); break;
    case err::fileNotFound:
    case err::fileAlreadyOpen:
    case err::fileAlreadyExists:
    case err::badFileName:
        console.printText("Name error");
        console.printNumber(code);
        console.printLineEnd();
        break;
    default: said = false; break;
    }
    // A question asked again says why: a folder, a file that may not be
    // written.
    auto askAgainAt = [&](int line) {
        if (!said) errorLine();
        return TrapOutcome::resumeAt(line);
    };

    job.line(line::errorRecovery);
    if (const FileLine* file = fileLineAt(static_cast<int>(where));
        file && file->askedAgainAt >= 0) {
        // In the run another keyfile could not mend what was written with
        // this one: the run ends there, incomplete.
        if (job.run.on && file->line == line::keyfileReopened) return TrapOutcome::continueAfter();
        return askAgainAt(file->askedAgainAt);
    }
    if (where == line::runScreen) {
        // The fallback screen is no fault of the run.
        job.forgiveLastError();
        s.screenMode = i16(1);
        s.plotWidth = i16(320);
        return TrapOutcome::resumeAt(line::runScreen);
    }
    errorLine();
    return TrapOutcome::continueAfter();
}

int startJob(Job& job) {
    // Nothing before line 40 is trapped, whatever the previous job armed.
    job.disarmErrorTrap();
    job.line(line::start);
    Services& sv = job.services;
    clearScreen(job);
    job.attempt([&] { sv.screens.selectScreen(i16(0)); });
    job.attempt([&] {
        clearAll(sv);
        job.state = JobState{};
        job.run = RunRecord{};
    });
    printLine(job, {""});
    printLine(job, {" SORVEK M2.0   keyed text cipher for the console of the personal computer"});
    printLine(job, {""});
    printLine(job, {" Keep passwords and keyfiles secret: whoever holds them can read your text"});
    printLine(job, {""});
    printLine(job, {""});
    printLine(job, {"At (letter) prompts press only ENTER for default; ESC to rerun or exit"});
    printLine(job, {""});
    return line::mode;
}

int askRerun(Job& job) {
    // However the job ended, its key material goes before the question,
    // which may wait long.
    job.forgetSecrets();
    job.line(line::rerun);
    // The clean-up is over, or the job was abandoned: an output not put in
    // place is removed, and the output's name goes free.
    job.services.files.releaseOutputs();
    endLine(job);
    if (askLetter(job, question::rerun).value() != 0) return line::start;
    endProgram(job.services);
}

namespace {

// Without a dialogue the job ends at once.
int armAndEnd(Job& job) {
    job.line(line::mode);
    job.armErrorTrap();
    return line::rerun;
}

}  // namespace

void runJobLoop(Job& job, const LineTable& dialogue) {
    LineTable lines = dialogue;
    lines[line::start] = startJob;
    lines[line::rerun] = askRerun;
    lines.try_emplace(line::mode, armAndEnd);

    int next = line::start;
    for (;;) {
        try {
            auto found = lines.find(next);
            if (found == lines.end())
                throw std::logic_error("sorvek: no line " + std::to_string(next));
            next = found->second(job);
        } catch (const ResumeAtLine& resume) {
            next = resume.line;
        } catch (const AbandonJob&) {
            next = line::rerun;
        } catch (const UntrappedError& e) {
            reportUntrapped(job.services, e.number, e.programCounter);
        } catch (const RuntimeError& e) {
            // Raised outside any attempt: no operation to go back to.
            reportUntrapped(job.services, e.number(), job.programCounter(0));
        }
    }
}

}  // namespace sorvek
