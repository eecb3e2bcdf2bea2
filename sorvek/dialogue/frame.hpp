// The program frame of sorvek: the job, its line numbers, the error trap and
// the job driver.
//
// Every step of the program is known by a line number. A line begins with
// job.line(n); each operation of it that can fail runs through job.attempt,
// the one helper of the error trap. On an error the handler (lines 100 and
// 101) either retries the operation, goes on after it (attempt returns
// false), or throws ResumeAtLine, which unwinds whatever was running up to
// the driver; the driver then carries on at that line. ESC at a letter
// prompt throws AbandonJob, which the driver takes to the rerun question.
//
// An error that no trap takes (no trap armed, one raised while the handler
// runs, or a fatal number) leaves as UntrappedError; the driver reports it
// with a program counter of currentLine * 100 + the number of the operation
// within its line (counted from 1 since the line began) and ends the program.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <optional>

#include "sorvek/dialogue/job_state.hpp"
#include "sorvek/services/services.hpp"

namespace sorvek {

struct ResumeAtLine {
    int line;
};
struct AbandonJob {};
struct UntrappedError {
    int number;
    std::optional<std::int32_t> programCounter;
};

// The ways the handler lets a job go on.
[[noreturn]] inline void resumeAtLine(int line) { throw ResumeAtLine{line}; }
[[noreturn]] inline void abandonJob() { throw AbandonJob{}; }
enum class TrapOutcome { retryOperation, continueAfterOperation };

class Job {
public:
    explicit Job(Services& services) : services(services) {}
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Services& services;
    JobState state;

    // A line begins: its number goes to currentLine.
    void line(int number) {
        state.currentLine = i16(number);
        operation_ = 0;
    }

    // From now on until the next job start, errors go to the handler.
    void armErrorTrap() { armed_ = true; }
    void disarmErrorTrap() {
        armed_ = false;
        handling_ = false;
    }
    bool trapArmed() const { return armed_; }
    bool handlingError() const { return handling_; }
    // Errors the handler has taken since the program started.
    long errorsHandled() const { return errorsHandled_; }

    // Runs one operation that can fail. True when it completed; false when it
    // failed and the handler went on after it. Retries happen in here; a
    // resume at a line leaves as ResumeAtLine.
    template <class Operation>
    bool attempt(Operation&& operation) {
        const int index = ++operation_;
        for (;;) {
            int number;
            try {
                operation();
                return true;
            } catch (const RuntimeError& e) {
                number = e.number();
            } catch (const std::bad_alloc&) {
                number = err::outOfMemory;
            }
            if (trap(number, index) == TrapOutcome::continueAfterOperation) return false;
        }
    }

    std::int32_t programCounter(int operation) const {
        return std::int32_t(state.currentLine.value()) * 100 + operation;
    }

private:
    // Takes an error for the handler, or throws UntrappedError.
    TrapOutcome trap(int number, int operation);
    TrapOutcome handle();
    void leaveHandler();

    bool armed_ = false;
    bool handling_ = false;
    int operation_ = 0;
    long errorsHandled_ = 0;
};

// One line of the program: does its work and gives the number of the line
// that follows.
using LineStep = std::function<int(Job&)>;
using LineTable = std::map<int, LineStep>;

// Line 0: screen, clearing (job state, files, generator, trap) and banner.
int startJob(Job& job);
// Line 72: "(R)erun"; a new job, or the end of the program.
int askRerun(Job& job);

// The job loop. Lines 0 and 72 are the frame's own; the rest comes from
// `dialogue` (a missing line 40 arms the trap and goes to the rerun
// question). Never returns: the program ends with pc::ProgramExit.
[[noreturn]] void runProgram(Job& job, const LineTable& dialogue);

}  // namespace sorvek
