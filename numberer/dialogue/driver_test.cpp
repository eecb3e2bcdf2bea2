/*
 * Drives the whole dialogue from scripted keys and checks what the user is left with: exit status,
 * output file, screen and list of source errors. A test makes a temporary directory, writes its
 * source files there and then constructs a ProgramRun, whose constructor runs the program to
 * completion. The files must therefore exist before that object is built, and the expectations
 * look at a finished run. Answers leaves the conditional question open for the test's own keys,
 * while JobInto scripts a complete job.
 */
#include "numberer/dialogue/driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "numberer/passes/numbering_test.hpp"
#include "numberer/screen/prompts.hpp"
#include "testkit/answers.hpp"

namespace numberer {
namespace {

using namespace testing;

// The whole program in-process, answering its questions from a key script.
struct ProgramRun : testing::ScriptMachine {
    explicit ProgramRun(const std::string& keys) : ScriptMachine(keys) {
        status = RunNumberer(machine, errorList);
    }

    // Set before the constructor body runs, so it holds -1 until RunNumberer returns a status.
    int status = -1;
    std::string errorList;  // the source errors listed after the screen
};

// The answers of MAIN.BAS numbered into OUT.BAS up to the conditional
// digits: the keys of those and the end follow.
std::string Answers(const std::string& yesNo = "NN", const std::string& start = "",
                    const std::string& step = "") {
    testkit::NumbererAnswers a;
    a.start = start;
    a.step = step;
    a.yesNo(yesNo).end = "";
    return a.script();
}

// A whole job of MAIN.BAS into `output`, with the defaults.
std::string JobInto(const std::string& output) {
    testkit::NumbererAnswers a;
    a.output = output;
    return a.script();
}

TEST(RunNumberer, EmptyInputGivesAnEmptyOutputAndTheFinalScreen) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "");
    ProgramRun run(Answers() + "{Enter}");
    EXPECT_EQ(run.status, 0);
    // Pass 2 creates the output even when there is no line to write.
    ASSERT_TRUE(std::filesystem::exists(directory.dir.file("OUT.BAS")));
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "");
    // The progress screen of pass 2, the answers below it, the cursor on row
    // 24 and the closing beep.
    EXPECT_THAT(run.screen(), IsScreenFile("numberer/dialogue/screens/empty_input_final.txt",
                                           {{"{DIR}", directory.dir.path()}}));
    // Every scripted key was consumed, so the program asked for no fewer answers than expected.
    EXPECT_TRUE(run.script->atEnd());
}

TEST(RunNumberer, NonPositiveNumbersTakeTheDefaults) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "A\r\nB\r\n");
    // The start 0 becomes 100 and the step -5 becomes 10, which gives the line numbers 100 and
    // 110.
    ProgramRun run(Answers("NN", "0", "-5") + "{Enter}");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "100 A\r\n110 B\r\n");
}

TEST(RunNumberer, ConditionalSelection) {
    struct Case {
        const char* keys;
        const char* written;
        const char* reversed;  // the digits shown in reverse video at the end
    };
    // A leading digit marks a conditional line. With its flag set the digit is removed and the
    // line is kept as code; otherwise the line is written as a comment with the digit still in it.
    // In the fourth case x is a mistake, F1 is ignored, and the two zeros switch flag 0 off and on
    // again, so the result equals that of a plain Enter.
    const Case cases[] = {
        {"{Enter}", "100 A\r\n110 '1B\r\n120 '3C\r\n", "0"},
        {"1{Esc}", "100 '0A\r\n110 B\r\n120 '3C\r\n", "1"},
        {"30{Enter}", "100 A\r\n110 '1B\r\n120 C\r\n", "03"},
        {"x{F1}00{Enter}", "100 A\r\n110 '1B\r\n120 '3C\r\n", "0"},
        {"13{Enter}", "100 '0A\r\n110 B\r\n120 C\r\n", "13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testkit::InTempDir directory;
        testkit::writeFile(directory.dir.file("MAIN.BAS"), "0A\r\n1B\r\n3C\r\n");
        ProgramRun run(Answers() + c.keys);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), c.written);
        // The questions start on row 12 and take one row each, which puts the seventh on row 18.
        EXPECT_THAT(run.screen(), RowIs(18, FormatPrompt("Enter Conditionals") +
                                                " 0  1  2  3  4  5  6  7  8  9"));
        std::string reversed;
        // A cell is three columns wide with its digit in the middle, so digit 0 stands in column
        // 42 and digit 9 in column 69.
        for (int digit = 0; digit < 10; ++digit)
            if (run.Attribute(18, 42 + 3 * digit) == reverseVideo)
                reversed.push_back(static_cast<char>('0' + digit));
        EXPECT_EQ(reversed, c.reversed) << run.screen();
    }
}

TEST(RunNumberer, KeysTypedDuringThePassesHaveNoEffect) {
    testkit::InTempDir directory;
    // The eight extra carriage returns are empty lines. They give the passes more lines to work
    // through while keys arrive, and they leave nothing in the output.
    testkit::writeFile(directory.dir.file("MAIN.BAS"),
                       "[A] X\r\nY\r\nGOTO [A]\r\nZ\r\n" + std::string(8, '\r'));
    ProgramRun run(Answers() + "{Enter}{poll 1}q{poll 1}{Esc}{poll 1}{F1}{poll 0}{Enter}");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")),
              "100 X\r\n110 Y\r\n120 GOTO 100\r\n130 Z\r\n");
    // The keys sent during the passes were taken from the script, yet neither q nor Esc changed
    // the output or the status.
    EXPECT_TRUE(run.script->atEnd());
}

TEST(RunNumberer, OutputNamingTheInputIsAskedAgain) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "PRINT 1\r\n");
    testkit::NumbererAnswers answers;
    // The name differs from MAIN.BAS in case alone and must still count as the same file.
    answers.refusedOutputs = {"main.bas"};
    ProgramRun run(answers.script());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(testkit::readFile(directory.dir.file("MAIN.BAS")), "PRINT 1\r\n");
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "100 PRINT 1\r\n");
    EXPECT_THAT(run.screen(),
                RowIs(13, FormatPrompt("Enter Output File") + directory.dir.file("OUT.BAS")));
    // The starting number is on row 14, directly below the output name, so the repeated question
    // used no extra row.
    EXPECT_THAT(run.screen(), RowIs(14, FormatPrompt("Starting Line") + "100"));
    EXPECT_EQ(run.script->tones(), 2);  // the refusal and the end
}

TEST(RunNumberer, FailedOutputCreateEndsWithTheErrorNumber) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "PRINT 1\r\n");
    // A directory cannot be created as an output file. That gives error 5 and leaves the input as
    // it was.
    std::filesystem::create_directory(directory.dir.file("SUB"));
    ProgramRun run(JobInto("SUB"));
    EXPECT_EQ(run.status, 5);
    EXPECT_THAT(run.screen(), RowIs(24, "File error 5 creating SUB"));
    EXPECT_EQ(testkit::readFile(directory.dir.file("MAIN.BAS")), "PRINT 1\r\n");
}

TEST(RunNumberer, FailedWriteEndsWithTheErrorNumber) {
    // Writes to this device fail as if the disk were full. Opening it succeeds, so the run gets
    // past the create and fails with 101; the message carries just the last part of the path.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "PRINT 1\r\n");
    ProgramRun run(JobInto("/dev/full"));
    EXPECT_EQ(run.status, 101);
    EXPECT_THAT(run.screen(), RowIs(24, "File error 101 writing full"));
}

TEST(RunNumberer, ErrorsAreListedForTheEndOfTheRun) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "[A] X\n%lib.inc\nGOTO [NOWHERE]\n");
    testkit::writeFile(directory.dir.file("lib.inc"), "[A] Y\n");
    ProgramRun run(Answers() + "{Enter}");
    // Source errors do not change the exit status; they appear in the list alone.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errorList, "lib.inc:1: error: Duplicate Symbol: A\n" +
                                 directory.dir.file("MAIN.BAS") +
                                 ":3: error: Undefined Symbol: NOWHERE\n");
    // The screen shows the last of them only, as it always did.
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, "NOWHERE     "));
}

TEST(RunNumberer, FailedRunStillListsTheErrors) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "[A] X\n[A] Y\n");
    std::filesystem::create_directory(directory.dir.file("SUB"));
    // SUB exists but NEW does not, so creating the output fails after the duplicate label has
    // already been noted.
    ProgramRun run(JobInto("SUB/NEW/OUT.BAS"));
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.screen(), RowIs(24, "File error 2 creating OUT.BAS"));
    EXPECT_THAT(run.screen(), CursorAt(24, 1));
    EXPECT_EQ(run.errorList, directory.dir.file("MAIN.BAS") + ":2: error: Duplicate Symbol: A\n");
}

TEST(RunNumberer, IncludeOfTheOutputStopsTheRunBeforePass2) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "PRINT 1\n%out.bas\n");
    testkit::writeFile(directory.dir.file("OUT.BAS"), "PRINT 2\n");
    ProgramRun run(Answers() + "{Enter}");
    EXPECT_EQ(run.status, 5);
    EXPECT_THAT(run.screen(),
                RowIs(24, "Include out.bas is the output file OUT.BAS: nothing written"));
    // Pass 1 is still on display, so the run stopped before pass 2 could touch OUT.BAS.
    EXPECT_THAT(run.screen(), FieldIs(passField, "    1"));
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "PRINT 2\n");
    // Just MAIN.BAS and OUT.BAS are in the directory, so no additional file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.dir.path()), {}), 2);
}

}  // namespace
}  // namespace numberer
