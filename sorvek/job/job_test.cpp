/*
 * Checks how the job's error trap routes a failing operation: on past it, into a retry, out to a
 * resume line, or out untrapped. Each test begins a line, arms the trap and attempts operations,
 * then compares what the handler recorded with the state left in the job. The count of operations
 * is private, so the tests read it by making one more operation fail and looking at the program
 * counter it leaves with. The last test puts the printing helpers through the same trap.
 */
#include "sorvek/job/job.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "sorvek/job/job_test.hpp"
#include "sorvek/job/printing.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using testing::TestJob;
using testkit::RowsAre;
using Taken = testing::RecordingHandler::Taken;

// The program counter of the error that leaves the job's next operation.
std::int32_t counterOfNextFailure(Job& job) {
    // With the trap off, the failure skips the handler and leaves as UntrappedError. The trap
    // stays off afterwards and the probe itself counts as an operation, so tests call this last.
    job.disarmErrorTrap();
    try {
        job.attempt([] { raiseError(err::fileNotFound); });
    } catch (const UntrappedError& e) {
        return e.programCounter.value_or(-1);
    }
    return -1;
}

// A handler that does what `act` says.
struct HandlerDoing : ErrorHandler {
    // For tests whose handler must itself change the job or raise an error, which the recorder
    // does not do.
    explicit HandlerDoing(std::function<TrapOutcome(Job&)> act) : act(std::move(act)) {}
    TrapOutcome handle(Job& job) override { return act(job); }
    std::function<TrapOutcome(Job&)> act;
};

TEST(JobTrap, AnOperationThatCompletesAsksNoHandler) {
    TestJob t;
    t.job.line(line::inputFile);
    t.job.armErrorTrap();
    int runs = 0;
    EXPECT_TRUE(t.job.attempt([&] { ++runs; }));
    EXPECT_TRUE(t.job.attempt([&] { ++runs; }));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(t.recorder.taken.empty());
    EXPECT_EQ(t.job.errorsHandled(), 0);
    EXPECT_EQ(counterOfNextFailure(t.job), 4103);
}

TEST(JobTrap, AFailureGoesToTheHandlerWithItsNumberAndLine) {
    TestJob t;
    t.job.line(line::fontstring);
    t.job.armErrorTrap();
    EXPECT_FALSE(t.job.attempt([] { raiseError(err::diskFull); }));
    // attempt turns bad_alloc into error number outOfMemory, so it reaches the handler like a
    // raised error.
    EXPECT_FALSE(t.job.attempt([] { throw std::bad_alloc(); }));
    EXPECT_EQ(t.recorder.taken, (std::vector<Taken>{{err::diskFull, 59}, {err::outOfMemory, 59}}));
    EXPECT_EQ(t.job.errorsHandled(), 2);
    EXPECT_EQ(t.job.state.errorCode.value(), 0);
    // Only errorCode is cleared after the handler; errorLine keeps the line of the last error.
    EXPECT_EQ(t.job.state.errorLine, 59);
    EXPECT_FALSE(t.job.handlingError());
}

TEST(JobTrap, ARetryRunsTheSameOperationAgain) {
    TestJob t;
    t.recorder.outcome = TrapOutcome::retry();
    t.job.line(line::keyStreamOptions);
    t.job.armErrorTrap();
    int runs = 0;
    // Fails on runs 1 and 2 and completes on run 3, so the handler is asked twice.
    EXPECT_TRUE(t.job.attempt([&] {
        if (++runs < 3) raiseError(err::overflow);
    }));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(t.recorder.taken, std::vector<Taken>(2, Taken{err::overflow, 50}));
    // Still the line's first operation: the next one is its second.
    EXPECT_EQ(counterOfNextFailure(t.job), 5002);
}

TEST(JobTrap, TheFailingLineGoesOnWithItsNumberAndCount) {
    HandlerDoing handler([](Job& job) {
        // Beginning a line and attempting an operation here overwrites the job's current line and
        // count, which the trap has to put back.
        job.line(line::errorRecovery);
        job.attempt([] {});
        return TrapOutcome::continueAfter();
    });
    TestJob t("", {}, &handler);
    t.job.line(line::keyfileSkipRead);
    t.job.armErrorTrap();
    t.job.attempt([] {});
    EXPECT_FALSE(t.job.attempt([] { raiseError(err::inputPastEnd); }));
    EXPECT_EQ(t.job.state.currentLine.value(), 91);
    EXPECT_EQ(counterOfNextFailure(t.job), 9103);
}

TEST(JobTrap, AResumeLeavesTheHandlerAndThrows) {
    TestJob t;
    t.recorder.outcome = TrapOutcome::resumeAt(line::keyfile);
    t.job.line(line::randomCharacters);
    t.job.armErrorTrap();
    bool after = false;
    try {
        t.job.attempt([] { raiseError(err::fileAlreadyExists); });
        after = true;
    } catch (const ResumeAtLine& resume) {
        EXPECT_EQ(resume.line, 46);
    }
    // The exception unwinds out of attempt, so nothing after the failing operation in that line
    // runs.
    EXPECT_FALSE(after);
    EXPECT_EQ(t.job.state.errorCode.value(), 0);
    // Both are reset before the throw, and the trap stays armed, so an error in the line resumed
    // at can go to the handler again.
    EXPECT_FALSE(t.job.handlingError());
    EXPECT_TRUE(t.job.trapArmed());
}

TEST(JobTrap, ErrorsNoTrapTakesLeaveAsUntrapped) {
    struct Case {
        const char* name;
        bool arm;
        int number;
    };
    // The two cases stop at different conditions at the top of trapRetries, before any state is
    // recorded or the handler is asked.
    for (const Case c : {Case{"no trap armed", false, err::fileNotFound},
                         Case{"fatal number", true, err::memoryBookkeeping}}) {
        TestJob t;
        t.job.line(line::mode);
        if (c.arm) t.job.armErrorTrap();
        // Completes first, so that the failure is operation 2 and the counter 4002.
        t.job.attempt([] {});
        try {
            t.job.attempt([&] { raiseError(c.number); });
            ADD_FAILURE() << c.name << ": went on";
        } catch (const UntrappedError& e) {
            EXPECT_EQ(e.number, c.number) << c.name;
            EXPECT_EQ(e.programCounter, 4002) << c.name;
        }
        EXPECT_TRUE(t.recorder.taken.empty()) << c.name;
    }
}

TEST(JobTrap, AnErrorRaisedByTheHandlerIsUntrapped) {
    HandlerDoing handler([](Job& job) -> TrapOutcome {
        job.line(line::errorMessage);
        raiseError(err::deviceIoError);
    });
    TestJob t("", {}, &handler);
    t.job.line(line::keyStreamOptions);
    t.job.armErrorTrap();
    try {
        t.job.attempt([] { raiseError(err::fileNotFound); });
        ADD_FAILURE() << "went on";
    } catch (const UntrappedError& e) {
        EXPECT_EQ(e.number, err::deviceIoError);
        EXPECT_EQ(e.programCounter, 10000);
    }
    // Until the trap is disarmed at the next job start, so is every error.
    EXPECT_TRUE(t.job.handlingError());
    // The throw out of the handler skipped the reset of handling_, so this error leaves without
    // the handler being asked.
    EXPECT_THROW(t.job.attempt([] { raiseError(err::fileNotFound); }), UntrappedError);
}

TEST(JobPrinting, EachCallIsOneOperationThroughTheTrap) {
    TestJob t;
    t.job.line(line::keytextMenu);
    t.job.armErrorTrap();
    printLine(t.job, {"Resident ", "keytext"});
    printWithoutLineEnd(t.job, {"   (C)ut", " length"});
    endLine(t.job);
    moveCursor(t.job, 5, 3);
    printWithoutLineEnd(t.job, {"x"});
    // Fails as the sixth operation; the cursor call still counts.
    moveCursor(t.job, 0, 1);  // no row 0: error 5, and the line goes on
    EXPECT_THAT(t.screen(), RowsAre({"Resident keytext", "   (C)ut length", "", "", "  x"}));
    EXPECT_EQ(t.recorder.taken, (std::vector<Taken>{{err::illegalFunctionCall, 43}}));
    EXPECT_EQ(counterOfNextFailure(t.job), 4307);
}

}  // namespace
}  // namespace sorvek
