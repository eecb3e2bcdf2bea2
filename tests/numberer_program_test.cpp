// numberer run as a program with the script back end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using testkit::IsScreenFile;
using testkit::lastScreen;
using testkit::readFile;
using testkit::runProcess;
using testkit::Shows;
using testkit::writeFile;

// Runs the numbering program through its dialogue with scripted keys and checks what a user would
// meet: the exit status, the errors listed, the files and the last screen. One source is numbered
// under both pairs of yes/no answers, and an output that cannot be created must end the run with
// its error number. Each run works in a temporary directory that the test removes itself.
const char* const workedSource =
    "' demo\r\n[START] CLS\r\n= 1, 2, 3\r\n1PRINT 1\r\n0PRINT 0\r\n"
    "FOR I=1 TO 3:  READ X  : NEXT\r\nIF X>2 THEN GOTO [ start ]\r\n[FINISH]\r\n"
    "GOSUB [NOWHERE]\r\n!PRINT [kept]\r\n";

TEST(NumbererProgram, WorkedExampleInBothSettings) {
    struct Case {
        const char* yesNo;
        const char* written;
        const char* screen;  // the last one: pass 2, 10 lines, 2 symbols, NOWHERE undefined
    };
    // Symbols match without regard to case or inner blanks: [ start ] finds [START], which is 110
    // with "nn". With "yy" the comment line before it is dropped, so it is 100. The undefined
    // NOWHERE becomes 65529, where an END line is added.
    const Case cases[] = {
        {"nn",
         "100 ' demo\r\n110 CLS\r\n120 DATA 1, 2, 3\r\n130 '1PRINT 1\r\n140 PRINT 0\r\n"
         "150 FOR I=1 TO 3: READ X : NEXT\r\n160 IF X>2 THEN GOTO 110\r\n170 'FINISH\r\n"
         "180 GOSUB 65529\r\n190 PRINT [kept]\r\n65529 END\r\n",
         "tests/screens/numberer_worked_example_nn.txt"},
        {"yy",
         "100CLS\r\n110DATA 1, 2, 3\r\n120PRINT0\r\n130FORI=1TO3:READX:NEXT\r\n"
         "140IFX>2THENGOTO100\r\n150'\r\n160GOSUB65529\r\n170PRINT [kept]\r\n65529 END\r\n",
         "tests/screens/numberer_worked_example_yy.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yesNo);
        const std::string directory = testkit::makeTempDir();
        writeFile(directory + "/demo.bas", workedSource);
        const auto result =
            runProcess(NUMBERER_PROGRAM,
                       {.keys = testkit::NumbererAnswers{.input = "demo.bas", .output = "demo.out"}
                                    .yesNo(c.yesNo)
                                    .script(),
                        .directory = directory,
                        .env = {}});
        // An undefined symbol does not fail the run: the output is still written and the status
        // stays 0.
        EXPECT_EQ(result.status, 0) << result.err;
        // The program shows its directory with links resolved, so the temporary path is resolved
        // too before it is compared.
        const std::string shownDirectory = std::filesystem::canonical(directory).string();
        // The error the screen showed, listed below it once the screen is
        // given back.
        EXPECT_EQ(result.err, shownDirectory + "/demo.bas:9: error: Undefined Symbol: NOWHERE\n");
        EXPECT_EQ(readFile(directory + "/demo.out"), c.written);
        EXPECT_EQ(readFile(directory + "/demo.bas"), workedSource);
        EXPECT_THAT(lastScreen(result.screens),
                    IsScreenFile(c.screen, {{"{DIR}", shownDirectory}}));
        // Only EXPECT is used above, so a mismatch still gets here; an ASSERT would return early
        // and leave the directory behind.
        std::filesystem::remove_all(directory);
    }
}

TEST(NumbererProgram, FailedOutputEndsWithItsErrorNumber) {
    const std::string directory = testkit::makeTempDir();
    writeFile(directory + "/MAIN.BAS", "PRINT 1\r\n");
    // A directory with the output's name makes creating the file fail.
    std::filesystem::create_directory(directory + "/SUB");
    const auto result =
        runProcess(NUMBERER_PROGRAM, {.keys = testkit::NumbererAnswers{.output = "SUB"}.script(),
                                      .directory = directory,
                                      .env = {}});
    // The exit status is the number the screen shows in its file error.
    EXPECT_EQ(result.status, 5);
    EXPECT_THAT(lastScreen(result.screens), Shows("File error 5 creating SUB"));
    EXPECT_EQ(readFile(directory + "/MAIN.BAS"), "PRINT 1\r\n");
    std::filesystem::remove_all(directory);
}

}  // namespace
