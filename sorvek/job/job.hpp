// The job: its state, its line numbers and the error trap.
//
// Every step of the program is known by a line number. A line begins with
// job.line(n); each operation of it that can fail runs through job.attempt,
// the one helper of the error trap. On an error the trap gives the error to
// the job's handler, which tells it to retry the operation, to go on after it
// (attempt returns false), or to resume the job at a line: the trap then
// throws ResumeAtLine, which unwinds whatever was running up to the job loop,
// and the loop carries on at that line.
//
// An error that no trap takes (no trap armed, one raised while the handler
// runs, or a fatal number) leaves as UntrappedError, with a program counter
// of currentLine * 100 + the number of the operation within its line
// (counted from 1 since the line began).
#pragma once
#include <cstdint>
#include <new>
#include <optional>

#include "sorvek/job/job_state.hpp"
#include "sorvek/services/services.hpp"

namespace sorvek {

struct ResumeAtLine {
    int line;
};
struct UntrappedError {
    int number;
    std::optional<std::int32_t> programCounter;
};

// What the handler tells the trap to do after an error.
struct TrapOutcome {
    enum class Way { retryOperation, continueAfterOperation, resumeAtLine };
    Way way;
    int line = 0;  // resumeAtLine: the line the job goes on at

    static constexpr TrapOutcome retry() { return {Way::retryOperation}; }
    static constexpr TrapOutcome continueAfter() { return {Way::continueAfterOperation}; }
    static constexpr TrapOutcome resumeAt(int line) { return {Way::resumeAtLine, line}; }
};

class Job;

// Knows what an error means for the program. The trap calls it with
// errorCode and errorLine set and currentLine still the failing line's;
// whatever it raises is beyond the trap. Afterwards the trap clears
// errorCode and, unless the job resumes at a line, gives the failing line
// back its number and its count of operations.
class ErrorHandler {
public:
    virtual ~ErrorHandler() = default;
    virtual TrapOutcome handle(Job& job) = 0;
};

class Job {
public:
    Job(Services& services, ErrorHandler& handler) : services(services), handler_(handler) {}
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
    // resume at a line leaves as ResumeAtLine. The handler is asked only
    // when the operation fails.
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
            if (!trapRetries(number, index)) return false;
        }
    }

    std::int32_t programCounter(int operation) const {
        return std::int32_t(state.currentLine.value()) * 100 + operation;
    }

private:
    // Takes error `number` of the line's operation `operation` to the
    // handler: true when the operation is to run again, false when the line
    // goes on after it. Throws ResumeAtLine, or UntrappedError.
    bool trapRetries(int number, int operation);
    TrapOutcome askHandler();

    bool armed_ = false;
    bool handling_ = false;
    int operation_ = 0;
    long errorsHandled_ = 0;
    ErrorHandler& handler_;  // after the fields of attempt()'s quick path
};

}  // namespace sorvek
