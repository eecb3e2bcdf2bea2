/*
 * The failure path behind Job::attempt: trapRetries records the error, has askHandler consult the
 * handler, then turns its answer into a retry, a step onward or an exception.
 */
#include "sorvek/job/job.hpp"

namespace sorvek {

bool Job::trapRetries(int number, int operation, int cause) {
    if (!armed_ || handling_ || number >= err::firstFatal)
        throw UntrappedError{number, programCounter(operation)};
    state.errorCode = i16(number);
    state.errorLine = state.currentLine.value();
    handling_ = true;
    ++errorsHandled_;
    lastError_ = {number, state.errorLine, cause};
    if (run.on) {
        // Lets forgiveLastError put back the fault that stood before this one.
        faultBefore_ = run.fault;
        run.fault = lastError_;
    }
    // The handler may begin lines and attempt operations itself, overwriting both values.
    const Int16 failingLine = state.currentLine;
    const int operationsOfLine = operation_;

    const TrapOutcome outcome = askHandler();
    state.errorCode = i16(0);
    handling_ = false;
    if (outcome.way == TrapOutcome::Way::resumeAtLine) throw ResumeAtLine{outcome.line};
    // The failing line carries on where it was.
    state.currentLine = failingLine;
    operation_ = operationsOfLine;
    return outcome.way == TrapOutcome::Way::retryOperation;
}

TrapOutcome Job::askHandler() {
    // Whatever fails while the handler runs is beyond the trap.
    int inner;
    try {
        return handler_.handle(*this);
    } catch (const RuntimeError& e) {
        inner = e.number();
    } catch (const std::bad_alloc&) {
        inner = err::outOfMemory;
    }
    throw UntrappedError{inner, programCounter(0)};
}

}  // namespace sorvek
