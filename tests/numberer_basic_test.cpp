// numberer's output run by a real line-numbered BASIC interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/numberer_command_run.hpp"
#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using testkit::readFile;
using testkit::runProcess;
using testkit::writeFile;

const char* const interpreter = "/usr/bin/pcbasic";

// Expected run: conditional lines with 0 are kept and those with 1 dropped, as no digit is
// switched on. The loop calls [SHOW] for I=1, 2 and 3, READ takes 4 and 5 from the "=" line, and
// ON 2 picks [DONE], so control never falls into [SHOW] or the included [TWICE].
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

// Uses A as the main program read it: A=4 prints 8. The label is called before the include line
// appears, so it is a forward reference across files.
const char* const librarySource =
    "[TWICE] PRINT \"TWICE\";A*2\r\n"
    "RETURN\r\n";

// The sources with their line ends changed.
std::string WithLineEnds(const char* source, const std::string& end) {
    std::string text = source;
    // Going on after the inserted text matters when end is itself "\r\n": searching again from the
    // same place would find the same pair for ever.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += end.size())
        text.replace(at, 2, end);
    return text;
}

TEST(NumbererBasic, NumberedProgramRunsInTheInterpreter) {
    if (!std::filesystem::exists(interpreter))
        GTEST_SKIP() << "no BASIC interpreter at " << interpreter;
    // Blanks stay: this interpreter does not split keywords run together.
    struct Case {
        const char* what;
        const char* lineEnd;
        const char* yesNo;  // the dialogue's answers; empty: the command line
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"DOS line ends", "\r\n", "NN", {}},
        {"DOS line ends, no comments", "\r\n", "YN", {}},
        {"Linux line ends", "\n", "NN", {}},
        {"Linux line ends, command line",
         "\n",
         "",
         {"--no-comments", "-o", "PROG.BAS", "MAIN.BAS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string directory = testkit::makeTempDir();
        writeFile(directory + "/MAIN.BAS", WithLineEnds(mainSource, c.lineEnd));
        writeFile(directory + "/lib.bas", WithLineEnds(librarySource, c.lineEnd));
        // An empty answer string selects the command line; otherwise the same work is done by
        // playing keys to the dialogue.
        if (*c.yesNo) {
            const auto numbered = runProcess(
                NUMBERER_PROGRAM,
                {.keys = testkit::NumbererAnswers{.output = "PROG.BAS"}.yesNo(c.yesNo).script(),
                 .directory = directory,
                 .env = {}});
            ASSERT_EQ(numbered.status, 0) << numbered.err << testkit::lastScreen(numbered.screens);
        } else {
            const auto numbered = numberer_testing::RunCommand(c.options, {.directory = directory});
            ASSERT_EQ(numbered.status, 0) << numbered.err;
        }
        // An undefined label is numbered 65529, so its absence shows that every reference was
        // resolved before the interpreter gets the program.
        ASSERT_EQ(readFile(directory + "/PROG.BAS").find("65529"), std::string::npos);

        // The time limit turns a program that loops into a failure with a non-zero status. The
        // screen output is thrown away, as the text to compare goes to RESULT.TXT.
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
