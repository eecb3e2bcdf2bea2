#include "sorvek/dialogue/frame.hpp"

#include <stdexcept>
#include <string>

#include "sorvek/dialogue/letter_prompt.hpp"

namespace sorvek {

TrapOutcome Job::trap(int number, int operation) {
    if (!armed_ || handling_ || number >= err::firstFatal)
        throw UntrappedError{number, programCounter(operation)};
    state.errorCode = i16(number);
    state.errorLine = state.currentLine.value();
    handling_ = true;
    ++errorsHandled_;
    // Whatever fails while the handler runs is beyond the trap.
    int inner;
    try {
        return handle();
    } catch (const RuntimeError& e) {
        inner = e.number();
    } catch (const std::bad_alloc&) {
        inner = err::outOfMemory;
    }
    throw UntrappedError{inner, programCounter(0)};
}

void Job::leaveHandler() {
    state.errorCode = i16(0);
    handling_ = false;
}

TrapOutcome Job::handle() {
    Console& console = services.console;
    const int code = state.errorCode.value();
    const std::int32_t where = state.errorLine;
    const int operation = operation_;
    auto goOn = [&](TrapOutcome outcome) {
        leaveHandler();
        // The failing line carries on where it was.
        state.currentLine = i16(static_cast<int>(where));
        operation_ = operation;
        return outcome;
    };
    auto message = [&](const char* text) {
        console.printText(text);
        console.printLineEnd();
    };

    line(100);
    console.beep();
    switch (code) {
    case err::overflow:
        message("Overflow");
        return goOn(TrapOutcome::retryOperation);
    case err::outOfMemory:
        message("Out of memory");
        leaveHandler();
        resumeAtLine(67);
    case err::needCiphertext:
        message("Need ciphertext file");
        break;
    case err::fileNotFound:
    case err::fileAlreadyOpen:
    case err::fileAlreadyExists:
    case err::badFileName:
        console.printText("Name error");
        console.printNumber(code);
        console.printLineEnd();
        break;
    default:
        break;
    }

    line(101);
    switch (where) {
    case 30:
    case 47:
        leaveHandler();
        resumeAtLine(46);
    case 41:
    case 45:
    case 49:
        leaveHandler();
        resumeAtLine(static_cast<int>(where));
    case 65:
        state.screenMode = i16(1);
        state.plotWidth = i16(320);
        leaveHandler();
        resumeAtLine(65);
    default:
        console.printText("Error");
        console.printNumber(code);
        console.printText("in line");
        console.printNumber(where);
        console.printLineEnd();
        return goOn(TrapOutcome::continueAfterOperation);
    }
}

int startJob(Job& job) {
    // Nothing before line 40 is trapped, whatever the previous job armed.
    job.disarmErrorTrap();
    job.line(0);
    Services& sv = job.services;
    Console& console = sv.console;
    job.attempt([&] { console.clearScreen(); });
    job.attempt([&] { sv.screens.selectScreen(i16(0)); });
    job.attempt([&] {
        clearAll(sv);
        job.state = JobState{};
    });
    auto print = [&](const char* text) {
        job.attempt([&] {
            console.printText(text);
            console.printLineEnd();
        });
    };
    print("");
    print(" SORVEK M2.0   keyed text cipher for the console of the personal computer");
    print("");
    print(" Keep passwords and keyfiles secret: whoever holds them can read your text");
    print("");
    print("");
    print("At (letter) prompts press only ENTER for default; ESC to rerun or exit");
    print("");
    return 40;
}

int askRerun(Job& job) {
    job.line(72);
    job.attempt([&] { job.services.console.printLineEnd(); });
    if (askLetter(job, "(R)erun", "RrYy").value() != 0) return 0;
    endProgram(job.services);
}

namespace {

// Without a dialogue the job ends at once.
int armAndEnd(Job& job) {
    job.line(40);
    job.armErrorTrap();
    return 72;
}

}  // namespace

void runProgram(Job& job, const LineTable& dialogue) {
    LineTable lines = dialogue;
    lines[0] = startJob;
    lines[72] = askRerun;
    lines.try_emplace(40, armAndEnd);

    int next = 0;
    for (;;) {
        try {
            auto found = lines.find(next);
            if (found == lines.end())
                throw std::logic_error("sorvek: no line " + std::to_string(next));
            next = found->second(job);
        } catch (const ResumeAtLine& resume) {
            next = resume.line;
        } catch (const AbandonJob&) {
            next = 72;
        } catch (const UntrappedError& e) {
            reportUntrapped(job.services, e.number, e.programCounter);
        } catch (const RuntimeError& e) {
            // Raised outside any attempt: no operation to go back to.
            reportUntrapped(job.services, e.number(), job.programCounter(0));
        }
    }
}

}  // namespace sorvek
