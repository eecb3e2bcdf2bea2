// numberer's output run by a real line-numbered BASIC interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/program_run.hpp"

namespace {

using testing_support::readFile;
using testing_support::runProgram;
using testing_support::writeFile;

const char* const interpreter = "/usr/bin/pcbasic";

const char* const mainSource =
    "' a labelled program\r\n"
    "0PRINT \"PLAIN [VARIANT]\"\r\n"
    "1PRINT \"NUMBERED VARIANT\"\r\n"
    "[START] I=0\r\n"
    "[LOOP] I=I+1\r\n"
    "\tGOSUB [SHOW]  ' show it\r\n"
    "\tIF I<3 THEN [LOOP]\r\n"
    "READ A, B\r\n"
    "PRINT \"SUM\";A+B\r\n"
    "GOSUB [TWICE]\r\n"
    "ON 2 GOTO [START], [DONE]\r\n"
    "= 4, 5\r\n"
    "[SHOW]\r\n"
    "PRINT \"I=\";I\r\n"
    "RETURN\r\n"
    "%lib.bas\r\n"
    "[DONE] PRINT \"DONE\"\r\n"
    "END\r\n";

const char* const librarySource =
    "[TWICE] PRINT \"TWICE\";A*2\r\n"
    "RETURN\r\n";

TEST(NumbererBasic, NumberedProgramRunsInTheInterpreter) {
    if (!std::filesystem::exists(interpreter))
        GTEST_SKIP() << "no BASIC interpreter at " << interpreter;
    // Blanks stay: this interpreter does not split keywords run together.
    for (const char* yesNo : {"NN", "YN"}) {
        SCOPED_TRACE(yesNo);
        const std::string directory = testing_support::makeTempDir();
        writeFile(directory + "/MAIN.BAS", mainSource);
        writeFile(directory + "/lib.bas", librarySource);
        const auto numbered = runProgram(
            NUMBERER_PROGRAM, {.keys = std::string("MAIN.BAS{Enter}PROG.BAS{Enter}{Enter}{Enter}") +
                                       yesNo + "{Enter}",
                               .directory = directory, .env = {}});
        ASSERT_EQ(numbered.status, 0) << numbered.err << testing_support::lastScreen(numbered.screens);
        ASSERT_EQ(readFile(directory + "/PROG.BAS").find("65529"), std::string::npos);

        const std::string command = "cd '" + directory + "' && timeout 60 " + interpreter +
                                    " PROG.BAS --interface=none --quit --output=RESULT.TXT"
                                    " </dev/null >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << readFile(directory + "/PROG.BAS");
        EXPECT_EQ(readFile(directory + "/RESULT.TXT"),
                  "PLAIN [VARIANT]\r\nI= 1 \r\nI= 2 \r\nI= 3 \r\nSUM 9 \r\nTWICE 8 \r\nDONE\r\n")
            << readFile(directory + "/PROG.BAS");
        std::filesystem::remove_all(directory);
    }
}

}  // namespace
