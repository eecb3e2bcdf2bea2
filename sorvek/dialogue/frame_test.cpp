#include "sorvek/dialogue/frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;
using ::testing::Not;
using testkit::HasRow;
using testkit::HasRunOfRows;
using testkit::IsScreenFile;
using testkit::RowsFrom;
using testkit::TempDir;

// Runs the job loop to the end of the program; gives the exit status.
int runToEnd(DialogueJob& t, const LineTable& dialogue) {
    // The loop never returns, so the exception is the only way out and no value is needed after
    // the catch.
    try {
        runJobLoop(t.job, dialogue);
    } catch (const pc::ProgramExit& exit) {
        return exit.status;
    }
}

int armAndGo(Job& job, int next) {
    job.line(line::mode);
    job.armErrorTrap();
    return next;
}

TEST(JobFrame, BannerThenRerunQuestionEscAsksAgainEnterEnds) {
    DialogueJob t("{Esc}{Enter}");
    EXPECT_EQ(runToEnd(t, {}), 0);
    // ESC is shown as its glyph; ENTER as a line end.
    EXPECT_THAT(t.screen(), IsScreenFile("sorvek/dialogue/screens/banner-then-rerun.txt"));
    EXPECT_TRUE(t.backend->atEnd());
}

TEST(JobFrame, EveryJobStartsFromClearedFields) {
    DialogueJob t("r{Enter}");
    int jobs = 0;
    std::vector<JobState> seen;
    std::vector<bool> armedAtStart;
    std::vector<std::uint32_t> generator;
    std::vector<bool> fileOpen;
    LineTable dialogue{{40, [&](Job& job) {
                            seen.push_back(job.state);
                            armedAtStart.push_back(job.trapArmed());
                            generator.push_back(job.services.random.state());
                            fileOpen.push_back(job.services.files.isOpen(i16(1)));
                            ++jobs;
                            // Only the arming is wanted here, so the returned line is dropped: the
                            // second job must find the trap disarmed again.
                            armAndGo(job, 72);
                            // Traces the next job must not see.
                            job.state.displayMode = i16(display::outIn);
                            job.state.keytext = "key";
                            job.state.plainCount = 12;
                            job.state.errorLine = 41;
                            job.services.random.next();
                            job.services.files.openFile(i16(1), "/dev/null", FileMode::forInput);
                            return 72;
                        }}};
    EXPECT_EQ(runToEnd(t, dialogue), 0);
    ASSERT_EQ(jobs, 2);
    for (int j = 0; j < 2; ++j) {
        EXPECT_TRUE(seen[j] == JobState{}) << j;
        EXPECT_FALSE(armedAtStart[j]) << j;
        EXPECT_EQ(generator[j], RandomGenerator::startValue) << j;
        EXPECT_FALSE(fileOpen[j]) << j;
    }
}

// 40000 is above 32767, the most an Int16 holds, so storing it raises the overflow. The retry runs
// the whole attempt again, question included, and takes the 5; the last ENTER answers the rerun
// question.
TEST(ErrorTrap, OverflowRetriesTheSameOperation) {
    DialogueJob t("40000{Enter}5{Enter}{Enter}");
    std::int32_t lineOfError = 0;
    LineTable dialogue{{40, [](Job& job) { return armAndGo(job, 50); }},
                       {50, [&](Job& job) {
                            job.line(line::keyStreamOptions);
                            job.attempt([&] {
                                Console& c = job.services.console;
                                job.state.securityLevel =
                                    storeInt16(c.inputNumber("Security level 1"));
                            });
                            lineOfError = job.state.errorLine;
                            return 72;
                        }}};
    EXPECT_EQ(runToEnd(t, dialogue), 0);
    EXPECT_THAT(t.screen(),
                HasRunOfRows({"Security level 1? 40000", "Overflow", "Security level 1? 5"}));
    EXPECT_EQ(t.backend->tones(), 1);
    EXPECT_EQ(t.job.state.securityLevel.value(), 5);
    EXPECT_EQ(t.job.state.errorCode.value(), 0);
    // The line of the error outlasts the successful retry, while the error code is back at 0.
    EXPECT_EQ(lineOfError, 50);
}

// A dialogue in which every line from 41 to 71 records its visit; the line
// `failLine` runs `fail` on its first visit; afterwards every line goes to
// the rerun question.
struct TrapCase {
    const char* name;
    int failLine;
    std::function<void(Job&)> fail;
    std::vector<std::string> printed;  // the rows after the failure, in order
    std::vector<int> visits;
    // False when the handler resumed at a line, since that leaves the failing step by an
    // exception.
    bool wentOn;  // the failing line went on after the failure
};

TEST(ErrorTrap, MessagesAndWhereTheJobGoesOn) {
    TempDir dir;
    const std::string emptyFile = dir.write("empty.bin", "");
    auto raise = [](int number) {
        return [number](Job& job) { job.attempt([&] { raiseError(number); }); };
    };
    const TrapCase cases[] = {
        {"missing input file",
         41,
         [](Job& job) {
             job.attempt([&] {
                 job.services.files.openFile(i16(1), "no-such-file.txt", FileMode::forInput);
             });
         },
         {"Name error 53"},
         {41, 41},
         false},
        {"need ciphertext", 41, raise(49), {"Need ciphertext file"}, {41, 41}, false},
        {"keytext file", 45, raise(55), {"Name error 55"}, {45, 45}, false},
        {"random keyfile characters", 47, raise(58), {"Name error 58"}, {47, 46}, false},
        {"missing keyfile",
         48,
         [](Job& job) {
             // The failed opening is reported for the reopening's own line, not for 48, and no run
             // is on, so the job goes back to the keyfile question at 46.
             job.state.keyfileName = "no-such-keyfile";
             reopenKeyfile(job);
         },
         {"Name error 53"},
         {48, 46},
         false},
        {"output file", 49, raise(64), {"Name error 64"}, {49, 49}, false},
        {"graphics screen", 65, raise(5), {}, {65, 65}, false},
        {"out of memory", 52, raise(7), {"Out of memory"}, {52, 67}, false},
        {"no row names the line", 59, raise(61), {"Error 61 in line 59"}, {59}, true},
        {"empty keyfile skip",
         48,
         [emptyFile](Job& job) {
             // Opening the empty file succeeds; the skip of one character then fails under its own
             // line number, 91. That is no line to ask again from, so the step carries on after
             // the error.
             job.state.keyfileName = emptyFile;
             job.state.skipCount = 1;
             reopenKeyfile(job);
             skipKeyfile(job);
         },
         {"", "Wait", "", "Error 62 in line 91"},
         {48},
         true},
        {"empty keyfile in the key step",
         63,
         [emptyFile](Job& job) {
             job.state.keyfileName = emptyFile;
             reopenKeyfile(job);
             keyStep(job);
         },
         {"Error 62 in line 23"},
         {63},
         true},
        {"after a letter prompt",
         69,
         [](Job& job) {
             askLetter(job, "(O)verwrite", "OoYy");
             job.attempt([&] { job.services.files.deleteFile("no-such-file.txt"); });
         },
         {"(O)verwrite? o", "Name error 53", "Error 53 in line 80"},
         {69},
         true},
    };
    for (const TrapCase& c : cases) {
        // Case 69 needs an extra key for its letter prompt before the ENTER for the rerun
        // question.
        DialogueJob t(c.failLine == 69 ? "o{Enter}" : "{Enter}");
        std::vector<int> visits;
        bool wentOn = false;
        std::size_t rowsBefore = 0;
        LineTable dialogue{{40, [](Job& job) { return armAndGo(job, 41); }}};
        for (int n = 41; n <= 71; ++n) {
            // The number is captured by value because the loop variable changes and is gone when
            // the step runs.
            dialogue[n] = [&, n](Job& job) {
                job.line(n);
                visits.push_back(n);
                // Only the first visit of the failing line fails. Any later visit ends the job, so
                // a line that is asked again cannot loop.
                if (n != c.failLine || visits.size() > 1) return 72;
                // Counts the rows above the cursor just before the failure; adding one below gives
                // back the row where the handler's output starts.
                rowsBefore = static_cast<std::size_t>(t.services.console.cursorRow() - 1);
                c.fail(job);
                wentOn = true;
                return 72;
            };
        }
        // Replaces the start at 41, so that the failing line is the first one visited in the other
        // cases too.
        if (c.failLine != 41) dialogue[40] = [&](Job& job) { return armAndGo(job, c.failLine); };
        ASSERT_EQ(runToEnd(t, dialogue), 0) << c.name;

        EXPECT_THAT(t.screen(), RowsFrom(static_cast<int>(rowsBefore) + 1, c.printed)) << c.name;
        EXPECT_EQ(visits, c.visits) << c.name;
        EXPECT_EQ(wentOn, c.wentOn) << c.name;
        // The handler beeps once per error, even for the plot screen, where it prints nothing.
        EXPECT_EQ(t.backend->tones(), 1) << c.name;
        EXPECT_EQ(t.job.state.errorCode.value(), 0) << c.name;
        if (c.failLine == 65) {
            EXPECT_EQ(t.job.state.screenMode.value(), 1);
            EXPECT_EQ(t.job.state.plotWidth.value(), 320);
        }
    }
}

// A speaker that fails: the handler's own beep raises an error.
struct FailingSpeaker : pc::ScriptBackend {
    FailingSpeaker() : pc::ScriptBackend(pc::parseKeyScript(""), {}) {}
    // The handler beeps before it prints or recovers, so this error strikes while the first one is
    // still being handled.
    void tone() override { raiseError(err::deviceIoError); }
};

TEST(ErrorTrap, UntrappedErrorsEndTheProgram) {
    struct Case {
        const char* name;
        bool arm;
        int number;
    };
    for (const Case c : {Case{"before the trap is armed", false, 53},
                         Case{"fatal number", true, err::memoryBookkeeping}}) {
        DialogueJob t;
        LineTable dialogue{{40, [&](Job& job) {
                                job.line(line::mode);
                                if (c.arm) job.armErrorTrap();
                                job.attempt([] {});
                                job.attempt([&] { raiseError(c.number); });
                                return 72;
                            }}};
        EXPECT_EQ(runToEnd(t, dialogue), c.number == 53 ? 53 : 242) << c.name;
        // No tone means that the handler was not entered in either case, armed or not.
        EXPECT_EQ(t.backend->tones(), 0) << c.name;
        EXPECT_THAT(t.screen(), Not(HasRow("Name error 53"))) << c.name;
        const std::string report = "Error " + std::to_string(c.number) + " at pgm-ctr: 4002";
        EXPECT_THAT(t.screen(), HasRow(report)) << c.name;
    }
}

TEST(ErrorTrap, ErrorInsideTheHandlerIsUntrapped) {
    auto speaker = std::make_unique<FailingSpeaker>();
    // The machine is built by hand here so that it can take the failing speaker as its backend.
    pc::Machine machine(std::move(speaker));
    Services services(machine);
    DialogueErrorHandler errorLines;
    Job job(services, errorLines);
    bool wentOn = false;
    LineTable dialogue{{40, [](Job& j) { return armAndGo(j, 50); }},
                       {50, [&](Job& j) {
                            j.line(50);
                            j.attempt([] { raiseError(err::fileNotFound); });
                            wentOn = true;
                            return 72;
                        }}};
    int status = -1;
    try {
        runJobLoop(job, dialogue);
    } catch (const pc::ProgramExit& exit) {
        status = exit.status;
    }
    // The status is that of the beep's error, not of the missing file that called the handler.
    EXPECT_EQ(status, err::deviceIoError);
    EXPECT_FALSE(wentOn);
}

TEST(ErrorTrap, EscAtALetterPromptGoesToTheRerunQuestion) {
    DialogueJob t("{Esc}{Enter}");
    std::vector<int> visits;
    LineTable dialogue{{40, [](Job& job) { return armAndGo(job, 50); }},
                       {50, [&](Job& job) {
                            job.line(line::keyStreamOptions);
                            visits.push_back(50);
                            askLetter(job, "(N)o autokey", "Nn");
                            visits.push_back(51);
                            return 51;
                        }}};
    EXPECT_EQ(runToEnd(t, dialogue), 0);
    EXPECT_EQ(visits, std::vector<int>{50});
    EXPECT_THAT(t.screen(), HasRow("(R)erun?"));
}

// Positions count from 1 in "DdEe", so E gives 3 and e gives 4; a key that is not in the list
// gives 0, the same as ENTER.
TEST(LetterPrompt, ChoiceIsThePositionOfTheKey) {
    struct Case {
        const char* keys;
        int choice;
        int rowAfter;  // ENTER printed is a line end of its own
    };
    for (const Case c : {Case{"e", 4, 2}, Case{"E", 3, 2}, Case{"D", 1, 2}, Case{"x", 0, 2},
                         Case{"{Enter}", 0, 3}, Case{"{F1}", 0, 2}}) {
        DialogueJob t(c.keys);
        t.job.state.promptLetters = "DdEe";
        EXPECT_EQ(askLetter(t.job).value(), c.choice) << c.keys;
        EXPECT_EQ(t.job.state.currentLine.value(), 80);
        EXPECT_EQ(t.services.console.cursorRow(), c.rowAfter) << c.keys;
    }
}

}  // namespace
}  // namespace sorvek
