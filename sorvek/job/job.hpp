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
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "sorvek/job/job_state.hpp"
#include "sorvek/services/services.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

struct ResumeAtLine {
    int line;
};

// An error the handler took: its number and the line it arose in.
struct HandledError {
    int number = 0;
    std::int32_t line = 0;
    int cause = 0;  // the errno of the system call that failed, if one did
};

// What the run of a job (from the keyfile's opening for it in line 63 to
// the close of its files in line 66) leaves beside the job state, for its
// end and for the clean-up. Only a complete run may be followed by the
// destruction of its input: its input was read to its end, no error was
// taken during it that the run did not forgive, and its output is written,
// closed and on disk.
struct RunRecord {
    bool on = false;
    bool complete = false;
    bool broken = false;                // a file of the run failed; the run stopped there
    bool keyfileChanged = false;        // removed, cut or replaced while the run read it
    bool escaped = false;               // ESC stopped a file's run
    bool endMarker = false;             // a byte 26 ended the input before its own end
    bool generatorMoved = false;        // the generator was used after random keyfile taps
    bool outputMoved = false;           // the output's name reaches another file now
    bool outputCloseFailed = false;     // its last bytes could not be written at its close
    std::optional<HandledError> fault;  // the last error taken during the run
    // Where the input stopped, and its size when it has one.
    std::int64_t inputTaken = 0;
    std::optional<std::int64_t> inputSize;
    // The output as put in place: the file its name reaches, with its size.
    std::optional<FileTable::PlacedOutput> placed;
    // The keyfile as the run opened it first; later openings must find it so.
    std::optional<FileStatus> keyfile;
    // Its bytes read again from memory since it was last opened again.
    std::int64_t keyfileHeldBytes = 0;
    // The files the run read and wrote, for the clean-up: it overwrites only
    // these, each at most once, and never the output.
    std::optional<FileIdentity> inputFile, keyfileFile, outputFile;
    // The input as the run began to read it.
    std::optional<FileStatus> inputAtStart;
    std::vector<FileIdentity> overwritten;
};

// Thrown when a file of the run fails: the run stops there, and its end
// (line 66) reports it as incomplete.
struct RunBroken {};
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
    RunRecord run;

    // A line begins: its number goes to currentLine.
    void line(int number) {
        state.currentLine = i16(number);
        operation_ = 0;
    }

    // The quick paths of the cipher loop run operations that cannot fail,
    // shown so by the ranges of their values, without the trap; what they
    // leave is what attempting each would have left. A line whose
    // `operations` all ran that way:
    void lineRan(int number, int operations) {
        state.currentLine = i16(number);
        operation_ = operations;
    }
    // Operations of the current line that ran that way.
    void countOperations(int operations) { operation_ += operations; }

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
    // The last of them.
    HandledError lastError() const { return lastError_; }
    // The error just taken is none of the run's faults: it is the specified
    // way of something the run may meet (an empty keyfile, say).
    void forgiveLastError() {
        if (run.on) run.fault = faultBefore_;
    }

    // Runs one operation that can fail. True when it completed; false when it
    // failed and the handler went on after it. Retries happen in here; a
    // resume at a line leaves as ResumeAtLine. The handler is asked only
    // when the operation fails.
    template <class Operation>
    bool attempt(Operation&& operation) {
        const int index = ++operation_;
        for (;;) {
            int number, cause = 0;
            try {
                operation();
                return true;
            } catch (const RuntimeError& e) {
                number = e.number();
                cause = e.cause();
            } catch (const std::bad_alloc&) {
                number = err::outOfMemory;
            }
            if (!trapRetries(number, index, cause)) return false;
        }
    }

    std::int32_t programCounter(int operation) const {
        return std::int32_t(state.currentLine.value()) * 100 + operation;
    }

    // Key material kept outside the job state (the passwords, the
    // keystring): `forget` wipes it. Set again by each job; the last one set
    // counts.
    void keepSecretsWith(std::function<void()> forget) { forgetOthers_ = std::move(forget); }
    // The job is over: its keytext, fontstring and whatever keepSecretsWith
    // named are wiped from memory.
    void forgetSecrets() {
        wipeText(state.keytext);
        wipeText(state.fontString);
        if (forgetOthers_) forgetOthers_();
    }

private:
    // Takes error `number` of the line's operation `operation` to the
    // handler: true when the operation is to run again, false when the line
    // goes on after it. Throws ResumeAtLine, or UntrappedError.
    bool trapRetries(int number, int operation, int cause = 0);
    TrapOutcome askHandler();

    bool armed_ = false;
    bool handling_ = false;
    int operation_ = 0;
    long errorsHandled_ = 0;
    HandledError lastError_;
    std::optional<HandledError> faultBefore_;
    ErrorHandler& handler_;  // after the fields of attempt()'s quick path
    std::function<void()> forgetOthers_;
};

}  // namespace sorvek
