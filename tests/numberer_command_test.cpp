// numberer run from the command line, as a script runs it: no terminal, no
// key script. Its output against the dialogue's, its error list, its exit
// statuses, and outputs that are never half written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/skipped_rows.hpp"
#include "tests/numberer_command_run.hpp"
#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using numberer_testing::CommandOptions;
using numberer_testing::RunCommand;
using testkit::readFile;
using testkit::writeFile;

using numberer_testing::Directory;

// Every line form, a conditional variant of each digit used below, blanks to
// squeeze, and a reference that is never defined. Linux line ends in the main
// file, DOS ones in the include.
const char* const mainSource =
    "' a program with every line form\n"
    "0PRINT \"PLAIN\"\n"
    "1PRINT \"ONE\"\n"
    "3PRINT \"THREE\"\n"
    "[START] I = 0   ' the loop\n"
    "[LOOP] I = I + 1\n"
    "\tIF I < 3 THEN [LOOP]\n"
    "= 1, 2, 3\n"
    "!10 REM verbatim\n"
    "%lib.inc\n"
    "GOSUB [SUB] : PRINT \"[kept]\"\n"
    "GOTO [MISSING]\n"
    "[END]\n";
// [SUB] is defined here but called from the main file, so a label must be known across the
// include.
const char* const librarySource =
    "[SUB] PRINT \"SUB\"  ' in the library\r\n"
    "RETURN\r\n";

// Gives both ways of running the same sources and settings, then compares the two output files
// byte by byte and the two error lists. [MISSING] makes sure that there is at least one error to
// list.
TEST(NumbererCommand, WritesWhatTheDialogueWritesForTheSameAnswers) {
    struct Case {
        // The two yesNo letters answer for removing comments and for squeezing blanks, in that
        // order: "YN" pairs with --no-comments alone, "NY" with --squeeze alone. An empty start or
        // step pairs with leaving the option out, so the defaults are compared too.
        const char *start, *step, *yesNo, *conditionals;  // the dialogue's answers
        std::vector<std::string> options;
    };
    // The rows also cover both spellings of an option, "--step 5" and "--step=5", and digits in
    // another order, "30" against "03". The last row runs out of numbers: 65500, 65507, 65514,
    // 65521 and 65528 fit, but the next would be 65535, above 65529.
    const Case cases[] = {
        {"", "", "NN", "", {}},
        {"1000", "5", "YN", "", {"--start", "1000", "--step", "5", "--no-comments"}},
        {"", "", "NY", "13", {"--squeeze", "--on", "13"}},
        {"7", "1", "YY", "30", {"--start=7", "--step=1", "--no-comments", "--squeeze", "--on=03"}},
        {"65500", "7", "NN", "", {"--start", "65500", "--step", "7"}},
    };
    for (const Case& c : cases) {
        testkit::NumbererAnswers answers;
        answers.input = "main.src";
        answers.output = "dialogue.bas";
        answers.start = c.start;
        answers.step = c.step;
        answers.yesNo(c.yesNo).conditionals = c.conditionals;
        SCOPED_TRACE(answers.script());
        Directory directory;
        writeFile(directory / "main.src", mainSource);
        writeFile(directory / "lib.inc", librarySource);
        const auto dialogue = testkit::runProcess(
            NUMBERER_PROGRAM,
            {.keys = answers.script(), .directory = directory.path, .env = {}, .snapshots = false});
        // The dialogue ends with 0 even though [MISSING] is undefined, whereas the command line
        // ends with 1. The statuses are therefore checked apart and not against each other.
        ASSERT_EQ(dialogue.status, 0) << dialogue.err;

        // The dialogue writes its output despite errors; the command line
        // when asked to.
        std::vector<std::string> arguments = c.options;
        // Without --keep-going the error for [MISSING] would leave no command.bas to compare.
        arguments.insert(arguments.end(), {"--keep-going", "-o", "command.bas", "main.src"});
        const auto command = RunCommand(arguments, {.directory = directory.path});
        EXPECT_EQ(command.status, 1) << command.err;  // [MISSING]
        EXPECT_EQ(command.out, "");
        const std::string written = readFile(directory / "command.bas");
        EXPECT_EQ(written, readFile(directory / "dialogue.bas"));
        // Equality alone would also hold for two empty files. This line is the target given to the
        // undefined reference, so finding it shows that a numbered program was really written.
        EXPECT_THAT(written, ::testing::HasSubstr("65529 END\r\n"));
        // The same list, the main file named as each was given it.
        std::string listed = dialogue.err;
        // The dialogue lists the main file by its full path, the command line as it was typed. The
        // loop ends because the short name put in does not contain the path searched for.
        for (std::size_t at; (at = listed.find(directory / "main.src")) != std::string::npos;)
            listed.replace(at, (directory / "main.src").size(), "main.src");
        EXPECT_EQ(command.err, listed);
    }
}

TEST(NumbererCommand, ListsEverySourceErrorWhereItsLineIs) {
    Directory directory;
    // Numbers run through the include in reading order: 100 for the first line, 110 to 130 for
    // lib.inc, then 140 to 160. A label alone on its line takes a number as well and stays as a
    // comment, such as 120 'C.
    writeFile(directory / "main.bas", "[A] PRINT 1\n%lib.inc\n[A] PRINT 2\nGOTO [NOWHERE]\n[B]\n");
    writeFile(directory / "lib.inc", "X=1\r\n[C]\r\nY=2\r\n%gone.inc\r\n");
    const auto result =
        RunCommand({"--keep-going", "-o", "out.bas", "main.bas"}, {.directory = directory.path});
    EXPECT_EQ(result.status, 1);
    // Two errors of pass 1 (the ignored include is seen by both passes and
    // listed once), one of pass 2, in the order of their lines.
    EXPECT_EQ(result.err,
              "lib.inc:4: error: Include File Ignored: GONE.INC\n"
              "main.bas:3: error: Duplicate Symbol: A\n"
              "main.bas:4: error: Undefined Symbol: NOWHERE\n");
    // Asked for, the output is written all the same.
    EXPECT_EQ(readFile(directory / "out.bas"),
              "100 PRINT 1\r\n110 X=1\r\n120 'C\r\n130 Y=2\r\n140 PRINT 2\r\n150 GOTO 65529\r\n"
              "160 'B\r\n65529 END\r\n");
}

// Runs one command line per row in a fresh directory and checks the status, the first line of
// standard error and, for a failure, that the directory is unchanged.
TEST(NumbererCommand, ExitStatuses) {
    struct Case {
        std::vector<std::string> arguments;
        // 0 is success, 1 an error in the source, 2 a command line that is refused, and 3 a file
        // that cannot be opened, read, created or written.
        int status;
        const char* firstError;  // the first line on standard error, or ""
    };
    // A start of 65529 passes the option check, yet the first line is already reported, hence
    // status 1 and not 2. The row with prog.bas alone fails because the output's default name is
    // the input's with .bas, which here is the input itself. GOOD.SRC is refused for good.src, so
    // case does not hide that they are one file.
    const Case cases[] = {
        {{"good.src"}, 0, ""},
        // 134 labels, as a well-known game of old has: the table grows.
        {{"game.src"}, 0, ""},
        {{"--start", "65529", "good.src"}, 1, "good.src:1: error: Number Exceeds65529"},
        {{"--start"}, 2, "numberer: option --start needs a value"},
        {{"--start", "0", "good.src"},
         2,
         "numberer: --start takes a whole number from 1 to 65529, not '0'"},
        // Every line beyond 65529: refused before anything is replaced.
        {{"--start", "65530", "-o", "prog.bas", "good.src"},
         2,
         "numberer: --start takes a whole number from 1 to 65529, not '65530'"},
        {{"--start=99999", "--keep-going", "good.src"},
         2,
         "numberer: --start takes a whole number from 1 to 65529, not '99999'"},
        {{"-o", "-", "--map", "-", "good.src"},
         2,
         "numberer: the output and the label map cannot both be the standard output"},
        {{"--step", "-5", "good.src"},
         2,
         "numberer: --step takes a whole number from 1 to 2147483647, not '-5'"},
        {{"--step=12x", "good.src"},
         2,
         "numberer: --step takes a whole number from 1 to 2147483647, not '12x'"},
        {{"--on", "1a", "good.src"}, 2, "numberer: --on takes conditional digits 0 to 9, not '1a'"},
        {{"--bogus", "good.src"}, 2, "numberer: unknown option --bogus"},
        {{"--squeeze=yes", "good.src"}, 2, "numberer: option --squeeze takes no value"},
        {{"--squeeze"}, 2, "numberer: no input file"},
        {{"good.src", "other.src"},
         2,
         "numberer: one input file only, not 'good.src' and 'other.src'"},
        {{"-o", "GOOD.SRC", "good.src"}, 2, "numberer: the output GOOD.SRC is the input file"},
        {{"prog.bas"}, 2, "numberer: the output prog.bas is the input file"},
        {{"--map", "good.src", "good.src"},
         2,
         "numberer: the label map good.src is the input or the output file"},
        {{"-o", "out/x.bas", "good.src"},
         3,
         "numberer: cannot create out/x.bas: No such file or directory"},
        {{"-o", "sub", "good.src"}, 3, "numberer: cannot create sub: a folder"},
        {{"--map", "sub", "good.src"}, 3, "numberer: cannot create sub: a folder"},
        {{"--map", "out/m.txt", "good.src"},
         3,
         "numberer: cannot create out/m.txt: No such file or directory"},
        {{"nope.src"}, 3, "numberer: cannot open nope.src: No such file or directory"},
        {{"-o", "zero.bas", "/dev/zero"}, 3, "numberer: cannot read /dev/zero: not a regular file"},
        {{"-o", "/dev/full", "good.src"},
         3,
         "numberer: cannot write /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Directory directory;
        writeFile(directory / "good.src", "PRINT 1\nPRINT 2\n");
        writeFile(directory / "prog.bas", "PRINT 1\n");
        std::filesystem::create_directory(directory / "sub");
        // Only the row that reads game.src gets this file. That row succeeds, so the list of names
        // checked after failures needs no entry for it.
        if (c.arguments == std::vector<std::string>{"game.src"}) {
            std::string game;
            // Each label calls its mirror image: L1 calls L134, L67 calls L68 and L68 calls L67.
            // The first 67 references point forward and the other 67 back, so labels must be found
            // both before and after their definition.
            for (int label = 1; label <= 134; ++label)
                game += "[L" + std::to_string(label) + "] GOSUB [L" + std::to_string(135 - label) +
                        "]\n";
            writeFile(directory / "game.src", game);
        }
        const auto result = RunCommand(c.arguments, {.directory = directory.path});
        EXPECT_EQ(result.status, c.status) << result.err;
        // Only the first line is compared because a refused command line prints its usage after
        // the message. With no newline, find gives npos and substr takes the whole text, so empty
        // output compares equal to "".
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstError) << result.err;
        // The usage must start on a line of its own after the message, which is why the newline is
        // part of the text looked for.
        if (c.status == 2) {
            EXPECT_THAT(result.err, ::testing::HasSubstr("\nusage: numberer "));
        }
        // good.src numbers to good.bas by default, so that name too must be absent after a
        // failure; prog.bas must keep its old bytes.
        if (c.status >= 1) {
            // Nothing written: no output, no map, nothing left beside them.
            EXPECT_EQ(directory.Names(), (std::set<std::string>{"good.src", "prog.bas", "sub"}));
            EXPECT_EQ(readFile(directory / "prog.bas"), "PRINT 1\n");
        }
    }
}

TEST(NumbererCommand, HelpAndVersion) {
    Directory directory;
    // Help that was asked for is a result and not an error: it goes to standard output with status
    // 0, and standard error stays empty.
    const auto help = RunCommand({"--help"}, {.directory = directory.path});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_THAT(help.out, ::testing::StartsWith("usage: numberer [--start N]"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("Exit status: 0"));
    const auto version = RunCommand({"--version"}, {.directory = directory.path});
    EXPECT_EQ(version.status, 0);
    // The expression has to match the whole output, so the version is one line and nothing may
    // follow it.
    EXPECT_THAT(version.out, ::testing::MatchesRegex("numberer [0-9]+\\.[0-9]+\n"));
}

TEST(NumbererCommand, LabelMap) {
    Directory directory;
    // With start 10 and step 5 the comment is 10, [START] 15, [sub] 20, RETURN 25, the second
    // [START] 30 and [ TWO  WORDS ] 35. Blanks inside the brackets belong to the name and must
    // come out unchanged in the map.
    writeFile(directory / "main.src",
              "' map\n[START] X=1\n%lib.inc\n[START] Y\n[ TWO  WORDS ]\nGOTO [START]\n");
    // The empty first line takes no number but still counts as a line of the file, so the label is
    // listed at lib.inc:2. Its name appears in capitals in the map.
    writeFile(directory / "lib.inc", "\n[sub]\nRETURN\n");
    const auto result = RunCommand(
        {"--start", "10", "--step", "5", "--keep-going", "--map", "labels.txt", "main.src"},
        {.directory = directory.path});
    // The duplicate label is an error, so the status is 1 although --keep-going lets the map be
    // written.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "main.src:4: error: Duplicate Symbol: START\n");
    // In the order defined; a duplicate only where it was first defined.
    EXPECT_EQ(readFile(directory / "labels.txt"),
              "START\t15\tmain.src:2\n"
              "SUB\t20\tlib.inc:2\n"
              " TWO  WORDS \t35\tmain.src:5\n");
}

TEST(NumbererCommand, IncludeOfTheOutputOrTheMapStopsTheRun) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The clash shows only when the include line is read, so it is reported with the source line
    // and ends with 3, unlike an output that is the input file, which is refused with 2. LIB.INC
    // must be recognised as lib.inc.
    const Case cases[] = {
        {{"-o", "lib.inc", "main.src"},
         "numberer: main.src:2: the include lib.inc is the output file lib.inc; nothing was "
         "written\n"},
        {{"--map", "LIB.INC", "main.src"},
         "numberer: main.src:2: the include lib.inc is the label map LIB.INC; nothing was "
         "written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Directory directory;
        writeFile(directory / "main.src", "PRINT 1\n%lib.inc\n");
        writeFile(directory / "lib.inc", "PRINT 2\n");
        const auto result = RunCommand(c.arguments, {.directory = directory.path});
        EXPECT_EQ(result.status, 3);
        // The whole of standard error is compared: no usage text follows, as the command line
        // itself was well formed.
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(readFile(directory / "lib.inc"), "PRINT 2\n");
        EXPECT_EQ(directory.Names(), (std::set<std::string>{"main.src", "lib.inc"}));
    }
}

// A program whose numbered form is about 60 KB.
std::string LongProgram() {
    // With the default start 100 and step 10 the last of the 4000 lines gets 100 + 3999 * 10 =
    // 40090. That is below 65529, so the run has no source error, while its output is well past
    // the 16 KB limits it is used with.
    std::string source;
    for (int i = 0; i < 4000; ++i) source += "PRINT \"LINE\"; " + std::to_string(i) + "\n";
    return source;
}

// Makes the write fail in two ways over an existing output, then checks that its text, its mode
// and the names beside it are as before.
TEST(NumbererCommand, FullDiskLeavesTheOutputAsItWas) {
    struct Case {
        const char* what;
        bool tmpfs;        // a 16 KB file system, mounted for the test
        rlim_t sizeLimit;  // else a file size limit
        const char* reason;
    };
    const Case cases[] = {
        {"a full file system", true, RLIM_INFINITY, "No space left on device"},
        {"a file size limit", false, 16384, "File too large"},
    };
    // Collects rows that cannot run here, so that the others are still checked before the test
    // reports itself as skipped.
    testkit::SkippedRows skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory directory;
        writeFile(directory / "long.src", LongProgram());
        // The directory whose names are compared: the test's own, or the small file system once it
        // is mounted. The source stays outside the small one, so it takes none of the 16 KB.
        std::string outputs = directory.path;
        if (c.tmpfs) {
            std::filesystem::create_directory(directory / "small");
            outputs = directory / "small";
            // Mounting needs privileges that a plain user lacks, so a refusal skips this row and
            // does not fail it.
            if (::mount("tmpfs", outputs.c_str(), "tmpfs", 0, "size=16k") != 0) {
                skipped.note(c.what, std::string("cannot mount a tmpfs here (") +
                                         std::strerror(errno) + ")");
                continue;
            }
        }
        const std::string output = outputs + "/OUT.BAS";
        writeFile(output, "10 PRINT \"THE OLD PROGRAM\"\r\n");
        ::chmod(output.c_str(), 0640);
        // Taken after the old output exists. For the mounted file system the list can be written
        // down, as OUT.BAS is the only file put there.
        const std::set<std::string> before =
            c.tmpfs ? std::set<std::string>{"OUT.BAS"} : directory.Names();

        const auto result = RunCommand({"-o", output, "long.src"},
                                       {.directory = directory.path, .fileSizeLimit = c.sizeLimit});
        EXPECT_EQ(result.status, 3);
        // The message names the output that was asked for, not the temporary file in which the
        // space ran out.
        EXPECT_EQ(result.err, "numberer: cannot write " + output + ": " + c.reason + "\n");
        EXPECT_EQ(readFile(output), "10 PRINT \"THE OLD PROGRAM\"\r\n");
        struct stat info {};
        ::stat(output.c_str(), &info);
        // The mask leaves out the file type bits, which st_mode holds as well.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        std::set<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(outputs))
            after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before);  // no partial file beside it
        // Must come before the Directory object goes out of scope, since a folder that still has
        // something mounted on it cannot be removed.
        if (c.tmpfs) ::umount(outputs.c_str());
    }
    // Skipping comes last on purpose: GTEST_SKIP returns from the test, and earlier it would drop
    // the rows that can run.
    if (skipped.any()) GTEST_SKIP() << skipped;
}

TEST(NumbererCommand, OutputReplacedWholeKeepsItsMode) {
    Directory directory;
    writeFile(directory / "p.src", "PRINT 1\n");
    writeFile(directory / "p.bas", "old\r\n");
    ::chmod((directory / "p.bas").c_str(), 0604);
    // The link's text is relative, so it is resolved from the folder holding the link.
    std::filesystem::create_symlink("p.bas", directory / "link.bas");
    const auto result = RunCommand({"-o", "link.bas", "p.src"}, {.directory = directory.path});
    EXPECT_EQ(result.status, 0) << result.err;
    // Written through the link: the link stays, the file it names is new.
    EXPECT_TRUE(std::filesystem::is_symlink(directory / "link.bas"));
    EXPECT_EQ(readFile(directory / "p.bas"), "100 PRINT 1\r\n");
    struct stat info {};
    ::stat((directory / "p.bas").c_str(), &info);
    // 0604 is an unusual mode that a newly made file would hardly get by itself, so finding it
    // shows that it was carried over from the old file.
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    // An exact list, so a temporary file left after a successful run would be noticed too.
    EXPECT_EQ(directory.Names(), (std::set<std::string>{"p.src", "p.bas", "link.bas"}));
    // A device is written as it is.
    EXPECT_EQ(RunCommand({"-o", "/dev/null", "p.src"}, {.directory = directory.path}).status, 0);
}

// The temporary file of a run in progress, if there is one.
std::string TemporaryIn(const Directory& directory) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The name
    // begins with a dot, and Names lists hidden files as well.
    for (const std::string& name : directory.Names())
        if (name.rfind(".OUT.BAS.", 0) == 0) return name;
    // An empty string means that no run has its temporary file open at this moment.
    return {};
}

// Catches a run while its temporary file exists, sends it a signal, and checks that it tidies up,
// leaves the old output alone and reports the signal in its status.
TEST(NumbererCommand, EndFromOutsideLeavesNoTemporaryFile) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        Directory directory;
        writeFile(directory / "OUT.BAS", "the old output\r\n");
        // Longer programs until the signal finds the run in pass 2.
        bool caught = false;
        // The size doubles from 100000 up to 12800000 lines, at most eight tries. A fast machine
        // may finish a short program before the poll sees the temporary file, and a longer one
        // widens that window.
        for (int lines = 100000; !caught && lines <= 12800000; lines *= 2) {
            std::string source;
            // A line is 10 bytes with its newline, so 12 for each is enough to build the text
            // without moving it.
            source.reserve(static_cast<std::size_t>(lines) * 12);
            for (int i = 0; i < lines; ++i) source += "PRINT \"X\"\n";
            writeFile(directory / "big.src", source);
            const CommandOptions options{.directory = directory.path};
            const pid_t pid = numberer_testing::StartCommand({"-o", "OUT.BAS", "big.src"}, options);
            std::string temporary;
            // Looks up to 20000 times with at least 200 microseconds between looks, so a run that
            // is never caught costs about four seconds or more. The short pause keeps the chance
            // of missing the file small.
            for (int polls = 0; polls < 20000 && temporary.empty(); ++polls) {
                temporary = TemporaryIn(directory);
                if (temporary.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ::kill(pid, SIGSTOP);
            // Looked up again once the run is told to stop: it may have renamed or removed the
            // file between the poll and the stop, and then there is nothing left to interrupt.
            caught = !temporary.empty() && std::filesystem::exists(directory / temporary);
            // A signal sent to a stopped process waits until the process continues, so it arrives
            // while the temporary file is still there.
            if (caught) ::kill(pid, sig);
            ::kill(pid, SIGCONT);
            const auto result = numberer_testing::FinishCommand(pid, options);
            if (!caught) {
                ASSERT_EQ(result.status, 0) << result.err;
                writeFile(directory / "OUT.BAS", "the old output\r\n");
                continue;
            }
            // The usual shell form for an end by signal: SIGINT, number 2, gives 130 and SIGTERM,
            // number 15, gives 143.
            EXPECT_EQ(result.status, 128 + sig) << result.err;
            EXPECT_EQ(readFile(directory / "OUT.BAS"), "the old output\r\n");
            // big.src is the test's own input. A name starting with .OUT.BAS. here would mean that
            // the run did not remove its temporary file.
            EXPECT_EQ(directory.Names(), (std::set<std::string>{"OUT.BAS", "big.src"}));
        }
        // Fails the test when no size was caught, as otherwise it would pass without having
        // checked anything.
        EXPECT_TRUE(caught) << "every run ended before the signal could reach pass 2";
    }
}

// SIGKILL cannot be handled, so here the run has no chance to clean up. The test checks what is
// left behind and then what the following run does with it.
TEST(NumbererCommand, ARunKilledOutrightLeavesNothingReadableAndTheNextRunTidiesUp) {
    Directory directory;
    writeFile(directory / "OUT.BAS", "the old output\r\n");
    ::chmod((directory / "OUT.BAS").c_str(), 0644);
    bool caught = false;
    for (int lines = 100000; !caught && lines <= 12800000; lines *= 2) {
        std::string source;
        for (int i = 0; i < lines; ++i) source += "PRINT \"X\"\n";
        writeFile(directory / "big.src", source);
        const CommandOptions options{.directory = directory.path};
        const pid_t pid = numberer_testing::StartCommand({"-o", "OUT.BAS", "big.src"}, options);
        std::string temporary;
        for (int polls = 0; polls < 20000 && temporary.empty(); ++polls) {
            temporary = TemporaryIn(directory);
            if (temporary.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(pid, SIGSTOP);
        struct stat info {};
        // One stat serves two purposes: it shows that the file is still there after the stop, and
        // it keeps the mode to check below, which could not be read once the file has gone.
        caught = !temporary.empty() && ::stat((directory / temporary).c_str(), &info) == 0;
        ::kill(pid, caught ? SIGKILL : SIGCONT);
        const auto result = numberer_testing::FinishCommand(pid, options);
        // Not caught, so the run was allowed to go on to its end; a source twice as long is tried
        // next.
        if (!caught) continue;
        EXPECT_EQ(result.status, 128 + SIGKILL);
        // Readable by its user only while it is written.
        EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
        // The unfinished text was only in the temporary file, so even a kill leaves the old output
        // complete.
        EXPECT_EQ(readFile(directory / "OUT.BAS"), "the old output\r\n");
    }
    // ASSERT and not EXPECT, because the rest of the test needs the file that a killed run left
    // behind.
    ASSERT_TRUE(caught) << "every run ended before it could be killed";
    // The next run on the name takes the killed one's file away.
    writeFile(directory / "small.src", "PRINT \"X\"\n");
    const auto next = RunCommand({"-o", "OUT.BAS", "small.src"}, {.directory = directory.path});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(readFile(directory / "OUT.BAS"), "100 PRINT \"X\"\r\n");
    // The exact list shows that the killed run's temporary file has gone, and that the new run
    // left none of its own.
    EXPECT_EQ(directory.Names(), (std::set<std::string>{"OUT.BAS", "big.src", "small.src"}));
    struct stat placed {};
    ::stat((directory / "OUT.BAS").c_str(), &placed);
    // Temporary files are closed to group and others while being written, so 0644 shows that the
    // old output's mode was put on the new file.
    EXPECT_EQ(placed.st_mode & 0777, 0644u);
}

// What make and editors expect of a compiler.

TEST(NumbererCommand, ErrorsAndWarningsAsCompilersWriteThem) {
    Directory directory;
    // The second line is "REM " and 260 letters, 264 characters in all, so it passes the limit of
    // 255 by 9.
    writeFile(directory / "main.src",
              "PRINT \"a\tb\"\n"  // a TAB that becomes a blank
              "REM " +
                  std::string(260, 'x') +
                  "\n"  // cut at 255
                  "%lib.inc\n"
                  "GOTO [NOWHERE]\n");
    writeFile(directory / "lib.inc", "[A]\n[A]\n");
    const auto result =
        RunCommand({"--keep-going", "-o", "out.bas", "main.src"}, {.directory = directory.path});
    EXPECT_EQ(result.status, 1);
    // The form is file, line, kind and text, which editors can follow to the spot. Warnings and
    // errors share one list in reading order, not one list each.
    EXPECT_EQ(result.err,
              "main.src:1: warning: TAB in a string becomes a blank\n"
              "main.src:2: warning: line cut at 255 characters\n"
              "lib.inc:2: error: Duplicate Symbol: A\n"
              "main.src:4: error: Undefined Symbol: NOWHERE\n");
    // Warnings alone: the output is written and the step succeeds.
    writeFile(directory / "warned.src", "PRINT \"a\tb\"\n");
    // Without -o the output takes the source's name with .bas, and without --keep-going it is
    // still written, because a warning is not an error.
    const auto warned = RunCommand({"warned.src"}, {.directory = directory.path});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err, "warned.src:1: warning: TAB in a string becomes a blank\n");
    EXPECT_EQ(readFile(directory / "warned.bas"), "100 PRINT \"a b\"\r\n");
}

// Each row numbers a source with one undefined label. Without --keep-going the directory must stay
// exactly as it was; with it, the output and a requested map are written although the status is
// still 1.
TEST(NumbererCommand, FailedStepLeavesNoFreshOutput) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        // Tells apart two things that a failed run could get wrong: creating an output where there
        // was none, and replacing one that was good.
        bool oldOutput;  // an output from an earlier run is there
        bool written;
    };
    const Case cases[] = {
        {"errors, no output before", {}, false, false},
        {"errors, an old output", {}, true, false},
        {"errors and a map", {"--map", "labels.txt"}, true, false},
        {"errors, --keep-going", {"--keep-going"}, true, true},
        {"errors, --keep-going, a map", {"--keep-going", "--map", "labels.txt"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory directory;
        writeFile(directory / "p.src", "[A] PRINT 1\nGOTO [B]\n");
        if (c.oldOutput) writeFile(directory / "p.bas", "10 PRINT \"THE GOOD ONE\"\r\n");
        // Taken after the optional old output is made, so the same comparison serves rows with and
        // without it.
        const std::set<std::string> before = directory.Names();
        std::vector<std::string> arguments = c.options;
        arguments.push_back("p.src");
        const auto result = RunCommand(arguments, {.directory = directory.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "p.src:2: error: Undefined Symbol: B\n");
        // Only --map brings a value with it, so two or more options mean that a map was asked for:
        // --keep-going alone counts 1, --map labels.txt counts 2.
        const bool withMap = c.options.size() > 1;
        if (c.written) {
            // The undefined [B] becomes 65529, and an END line with that number is added so that
            // the jump has a target.
            EXPECT_EQ(readFile(directory / "p.bas"),
                      "100 PRINT 1\r\n110 GOTO 65529\r\n65529 END\r\n");
            if (withMap) {
                EXPECT_EQ(readFile(directory / "labels.txt"), "A\t100\tp.src:1\n");
            }
        } else {
            // In the row with a map this covers labels.txt too: the map is held back together with
            // the output.
            EXPECT_EQ(directory.Names(), before);  // nothing new, nothing beside
            if (c.oldOutput) {
                EXPECT_EQ(readFile(directory / "p.bas"), "10 PRINT \"THE GOOD ONE\"\r\n");
            }
        }
    }
}

// make rebuilds a target only when it is missing or older than its source. A failed run that left
// a fresh game.bas would make the next make believe that everything is up to date.
TEST(NumbererCommand, MakefileRebuildsAfterAFixedError) {
    Directory directory;
    const std::string numberer = NUMBERER_PROGRAM;
    // The recipe line has to start with a TAB, and $@ stands for the target, game.bas.
    writeFile(directory / "Makefile", "game.bas: game.src\n\t" + numberer + " -o $@ game.src\n");
    // Runs make in the directory and returns just the final "status N" line. Everything make
    // printed before it is cut off, as its wording differs between systems.
    const auto make = [&]() {
        const std::string out = testkit::shell("cd " + testkit::quote(directory.path) +
                                               " && make 2>&1; echo \"status $?\"");
        return out.substr(out.rfind("status "));
    };
    // Timestamps set by hand, one second apart, so that make orders them
    // on any file system.
    const auto touch = [&](const std::string& name, int seconds) {
        // The first entry is the access time and the second the modification time, which is the
        // one make compares.
        const struct timespec times[2] = {{1700000000 + seconds, 0}, {1700000000 + seconds, 0}};
        // The lambda returns nothing, as ASSERT needs: it leaves the function by a plain return.
        ASSERT_EQ(::utimensat(AT_FDCWD, (directory / name).c_str(), times, 0), 0);
    };
    // [TPO] is defined nowhere, so numberer ends with 1.
    writeFile(directory / "game.src", "[TOP] PRINT 1\nGOTO [TPO]\n");
    touch("game.src", 1);
    // This 2 is make's own status for a recipe that failed, not the status of numberer.
    EXPECT_EQ(make(), "status 2\n");
    EXPECT_FALSE(std::filesystem::exists(directory / "game.bas"));
    // Still failing, not taken for up to date.
    EXPECT_EQ(make(), "status 2\n");
    writeFile(directory / "game.src", "[TOP] PRINT 1\nGOTO [TOP]\n");
    touch("game.src", 2);
    // game.bas does not exist yet after the two failures, so make runs the recipe whatever the
    // times are.
    EXPECT_EQ(make(), "status 0\n");
    EXPECT_EQ(readFile(directory / "game.bas"), "100 PRINT 1\r\n110 GOTO 100\r\n");
    // The rebuilt file carries the real time of the run. Setting it to 3 places it after the
    // source at 2, so it is up to date, and before the next edit at 4.
    touch("game.bas", 3);
    EXPECT_EQ(make(), "status 0\n");  // up to date
    // A new error: the good program stays as it was, and make keeps failing.
    writeFile(directory / "game.src", "[TOP] PRINT 2\nGOTO [TPO]\n");
    // The source at 4 is newer than game.bas at 3. The failed run must leave that time alone as
    // well, or the second make would find nothing to do and report 0.
    touch("game.src", 4);
    EXPECT_EQ(make(), "status 2\n");
    EXPECT_EQ(make(), "status 2\n");
    // Still the program from the last good source: the new PRINT 2 has not reached it.
    EXPECT_EQ(readFile(directory / "game.bas"), "100 PRINT 1\r\n110 GOTO 100\r\n");
}

TEST(NumbererCommand, DashIsTheStandardStreams) {
    Directory directory;
    writeFile(directory / "main.src", "[A] PRINT 1\n%lib.inc\nGOTO [A]\n");
    writeFile(directory / "lib.inc", "PRINT 2\n");
    writeFile(directory / "bad.src", "GOTO [NOWHERE]\n");
    // The included line takes 110 between the two lines of main.src, so the one text also shows
    // that the include was found.
    const std::string numbered = "100 PRINT 1\r\n110 PRINT 2\r\n120 GOTO 100\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // The name of a file in the directory to be read as standard input; empty leaves it at
        // /dev/null.
        std::string standardInput;
        int status;
        std::string out, err;
        std::set<std::string> names;  // the directory afterwards
    };
    // What the directory holds before a row runs; rows that write no file must leave exactly this.
    const std::set<std::string> sources{"main.src", "lib.inc", "bad.src"};
    std::set<std::string> withOut = sources;
    withOut.insert("out.bas");
    // clang-format off
    const Case cases[] = {
        {"-o - writes to the standard output", {"-o", "-", "main.src"}, "", 0, numbered, "", sources},
        {"a source from the standard input", {"-o", "out.bas", "-"}, "main.src", 0, "", "", withOut},
        {"from one standard stream to the other", {"-"}, "main.src", 0, numbered, "", sources},
        {"errors name the standard input", {"-"}, "bad.src", 1, "",
         "<stdin>:1: error: Undefined Symbol: NOWHERE\n", sources},
        {"--keep-going on the standard output", {"--keep-going", "-o", "-", "bad.src"}, "", 1,
         "100 GOTO 65529\r\n65529 END\r\n", "bad.src:1: error: Undefined Symbol: NOWHERE\n",
         sources},
        {"the label map on the standard output", {"--map", "-", "-o", "out.bas", "main.src"}, "", 0,
         "A\t100\tmain.src:1\n", "", withOut},
        {"the output is the file the standard input comes from", {"-o", "main.src", "-"},
         "main.src", 2, "", "numberer: the output main.src is the standard input's file\n",
         sources},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one directory, so an output from the row before would spoil the list of
        // names.
        std::filesystem::remove(directory / "out.bas");
        const auto result = RunCommand(c.arguments, {.directory = directory.path},
                                       c.standardInput.empty() ? "" : directory / c.standardInput);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        // Compares only as much as the row gives, since the row with status 2 has the usage text
        // after its message.
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
        EXPECT_EQ(directory.Names(), c.names);  // no file named "-"
        if (c.names.count("out.bas")) {
            EXPECT_EQ(readFile(directory / "out.bas"), numbered);
        }
        EXPECT_EQ(readFile(directory / "main.src"), "[A] PRINT 1\n%lib.inc\nGOTO [A]\n");
    }
    // A pipe is read once; the second pass reads what was kept of it.
    const std::string piped =
        testkit::shell("cd " + testkit::quote(directory.path) + " && cat main.src | " +
                       testkit::quote(NUMBERER_PROGRAM) + " -");
    // The source comes without a file name here, yet %lib.inc is found in the folder in which the
    // program runs.
    EXPECT_EQ(piped, numbered);
}

// For a name such as /dev/stdout the usual way, a new file renamed over the old, would be wrong:
// the shell holds the file open. The rows check that the text goes through the descriptor, at its
// position, into the same file.
TEST(NumbererCommand, AnOutputNamingAnOpenDescriptorIsWrittenThroughItInPlace) {
    Directory directory;
    writeFile(directory / "main.src", "[A] PRINT 1\nGOTO [A]\n");
    const std::string numbered = "100 PRINT 1\r\n110 GOTO 100\r\n";
    const std::string map = "A\t100\tmain.src:1\n";
    struct Case {
        const char* what;
        std::string command;  // "$N" the program; its output goes to log.txt
        int status;
        std::string log;  // log.txt afterwards; it held "before\n"
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {"-o /dev/stdout", "\"$N\" -o /dev/stdout main.src >log.txt", 0, numbered, ""},
        {"-o /dev/stdout appending", "\"$N\" -o /dev/stdout main.src >>log.txt", 0,
         "before\n" + numbered, ""},
        {"-o /dev/stderr", "\"$N\" -o /dev/stderr main.src 2>log.txt", 0, numbered, ""},
        {"the map on /dev/fd/N appending", "\"$N\" -o out.bas --map /dev/fd/3 main.src 3>>log.txt", 0,
         "before\n" + map, ""},
        {"the map on /proc/self/fd/N", "\"$N\" -o out.bas --map /proc/self/fd/1 main.src >log.txt", 0,
         map, ""},
        {"a descriptor not open", "\"$N\" -o /dev/fd/9 main.src", 3, "before\n",
         "numberer: cannot create /dev/fd/9: a descriptor that is not open for writing\n"},
        {"a descriptor open for reading", "\"$N\" -o /dev/fd/3 main.src 3<log.txt", 3, "before\n",
         "numberer: cannot create /dev/fd/3: a descriptor that is not open for writing\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(directory / "out.bas");
        // The shell opens log.txt before the program starts: ">" empties it, ">>" keeps "before"
        // and writes after it. The rows that redirect nothing into it must find it unchanged.
        writeFile(directory / "log.txt", "before\n");
        struct stat before {};
        ASSERT_EQ(::stat((directory / "log.txt").c_str(), &before), 0);
        // The braces let the command's own redirections win, and what it does not redirect goes to
        // err.txt. The only output that reaches the test is the status printed by echo.
        const std::string got = testkit::shell("cd " + testkit::quote(directory.path) +
                                               " && N=" + testkit::quote(NUMBERER_PROGRAM) +
                                               " && { " + c.command + "; } 2>>err.txt; echo $?");
        EXPECT_EQ(std::atoi(got.c_str()), c.status);
        // When the command sends standard error to log.txt itself, err.txt has nothing to tell, so
        // an empty text is compared instead.
        EXPECT_EQ(c.command.find("2>") == std::string::npos ? readFile(directory / "err.txt") : "",
                  c.err);
        // Removed before the names are compared, as it belongs to the test and not to the program.
        std::filesystem::remove(directory / "err.txt");
        // The file the shell opened, written through its descriptor: never
        // replaced, nothing left beside it.
        struct stat after {};
        ASSERT_EQ(::stat((directory / "log.txt").c_str(), &after), 0);
        // A file renamed into place would have another inode number, even with the same name and
        // the same text.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(readFile(directory / "log.txt"), c.log);
        std::set<std::string> names{"main.src", "log.txt"};
        if (c.command.find("out.bas") != std::string::npos) names.insert("out.bas");
        // out.bas is expected just where the command names it, which is in the rows that send the
        // map to a descriptor.
        EXPECT_EQ(directory.Names(), names);
    }
}

TEST(NumbererCommand, ARefusedOutputNamesWhatIsInTheWay) {
    Directory directory;
    writeFile(directory / "main.src", "[A] PRINT 1\nGOTO [A]\n");
    // A live run of either program holds its output locked.
    writeFile(directory / "held.bas", "theirs");
    // The descriptor stays open through all the rows, since closing it would release the lock.
    const int held = ::open((directory / "held.bas").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // Cleared to zero, so the lock starts at the beginning of the file and has length 0, which
    // means up to its end. Locks of the F_OFD kind also require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // This lock belongs to the open file description and not to the process, so a program started
    // by the test meets it as a foreign lock.
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    // Another user's link in a folder open to all, as /tmp.
    const std::string shared = directory / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir takes the umask's bits away, so the mode is set again. The leading 1 is the sticky
    // bit, as on /tmp: users may remove only their own files.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile(directory / "victim", "the user's own file");
    ASSERT_EQ(::symlink((directory / "victim").c_str(), (shared + "/o.bas").c_str()), 0);
    // lchown changes the link itself and leaves the file behind it alone. Giving it to another
    // user needs root, so the result decides whether the rows that depend on it can run.
    const bool foreignLink = ::lchown((shared + "/o.bas").c_str(), 65534, 65534) == 0;
    const std::string notFollowed =
        "a symbolic link of another user, in a folder open to all: not followed";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
        bool needsForeignLink = false;
    };
    // In the last row the output x.bas is fine and only the map is refused. The run must notice
    // that before it leaves x.bas behind.
    const Case cases[] = {
        {{"-o", "held.bas", "main.src"}, "cannot create held.bas: another run is writing it"},
        {{"--map", "held.bas", "main.src"}, "cannot create held.bas: another run is writing it"},
        {{"-o", "shared/o.bas", "main.src"}, "cannot create shared/o.bas: " + notFollowed, true},
        {{"-o", "x.bas", "--map", "shared/o.bas", "main.src"},
         "cannot create shared/o.bas: " + notFollowed,
         true},
    };
    testkit::SkippedRows skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Without the change of owner the link belongs to the test's own user, and the refusal
        // would not be due.
        if (c.needsForeignLink && !foreignLink) {
            skipped.note(c.err, "a link of another user needs root");
            continue;
        }
        const auto result = RunCommand(c.arguments, {.directory = directory.path});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "numberer: " + c.err + "\n");
        // Such a lock does not stop a write by itself, so the text is checked as well as the
        // message.
        EXPECT_EQ(readFile(directory / "held.bas"), "theirs");
        EXPECT_EQ(readFile(directory / "victim"), "the user's own file");
        // Covers the row with two files: a refused map must not leave the output written alone.
        EXPECT_FALSE(std::filesystem::exists(directory / "x.bas"));
    }
    ::close(held);
    if (skipped.any()) GTEST_SKIP() << skipped;
}

// Source bytes that would act on a terminal, and files reached under two
// names.

TEST(NumbererCommand, ControlBytesInTheListAreShownEscaped) {
    Directory directory;
    // An escape sequence that sets the title of a terminal window, ended by the byte 7. The "]"
    // and the "." end the hexadecimal escapes in the literal, as neither is a hexadecimal digit.
    const std::string include = "x\x1b]2;PWNED\x07.inc";
    writeFile(directory / "main.src", "%" + include +
                                          "\n"
                                          "GOTO [\x1b[2J]\n");
    const auto result = RunCommand({"-o", "out.bas", "main.src"}, {.directory = directory.path});
    EXPECT_EQ(result.status, 1);
    // Control bytes appear as \x and two digits. The printable rest of the sequence stays, and
    // names are in capitals as elsewhere in the list, though the escapes themselves are not.
    EXPECT_EQ(result.err,
              "main.src:1: error: Include File Ignored: X\\x1b]2;PWNED\\x07.INC\n"
              "main.src:2: error: Undefined Symbol: \\x1b[2J\n");
    // The name of an include file itself, where it is listed as the file.
    writeFile(directory / "lib\x1b[2J.inc", "GOTO [NONE]\n");
    writeFile(directory / "two.src", "%lib\x1b[2J.inc\n");
    const auto named = RunCommand({"-o", "out.bas", "two.src"}, {.directory = directory.path});
    // Here the name stands for the file in which the error is, so it keeps its own case and is
    // still escaped.
    EXPECT_EQ(named.err, "lib\\x1b[2J.inc:1: error: Undefined Symbol: NONE\n");
    // And in a message that names the include.
    const auto stopped =
        RunCommand({"-o", "lib\x1b[2J.inc", "two.src"}, {.directory = directory.path});
    // The output is the very file that two.src includes, which stops the run with 3 and a message
    // naming it.
    EXPECT_EQ(stopped.status, 3);
    // Looks for the raw escape byte anywhere in the message, since both the output and the include
    // are named in it.
    EXPECT_EQ(stopped.err.find('\x1b'), std::string::npos) << stopped.err;
}

// A file that is still open must not be included again, or the reading would never end. The rows
// reach it by a longer way round, under another path or case, and by a link, so comparing names
// would not be enough.
TEST(NumbererCommand, OpenFilesAreKnownByDeviceAndInode) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* output;
        const char* err;
    };
    const Case cases[] = {
        {"a includes b, which includes a",
         {{"a.src", "A1\n%b.inc\nA2\n"}, {"b.inc", "B1\n%a.src\nB2\n"}},
         "100 A1\r\n110 B1\r\n120 B2\r\n130 A2\r\n",
         "b.inc:2: error: Include File Ignored: A.SRC\n"},
        {"a file that includes itself under another name",
         {{"a.src", "A1\n%./a.src\nA2\n"}},
         "100 A1\r\n110 A2\r\n",
         "a.src:2: error: Include File Ignored: ./A.SRC\n"},
        {"an include that includes itself under another name",
         {{"a.src", "A1\n%b.inc\nA2\n"}, {"b.inc", "B1\n%./B.INC\nB2\n"}},
         "100 A1\r\n110 B1\r\n120 B2\r\n130 A2\r\n",
         "b.inc:2: error: Include File Ignored: ./B.INC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory directory;
        for (const auto& [name, bytes] : c.files) writeFile(directory / name, bytes);
        // The ignored include is an error, so --keep-going is needed to get an output to compare.
        const auto result =
            RunCommand({"--keep-going", "-o", "out.bas", "a.src"}, {.directory = directory.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile(directory / "out.bas"), c.output);
    }
    // A link is the same file too.
    Directory directory;
    writeFile(directory / "a.src", "A1\n%other.src\nA2\n");
    std::filesystem::create_symlink("a.src", directory / "other.src");
    const auto result = RunCommand({"-o", "out.bas", "a.src"}, {.directory = directory.path});
    // The list shows the name as the include line gives it, in capitals, and not the file that the
    // link leads to.
    EXPECT_EQ(result.err, "a.src:2: error: Include File Ignored: OTHER.SRC\n");
}

TEST(NumbererCommand, DanglingLinkAsTheOutputCreatesItsTarget) {
    Directory directory;
    writeFile(directory / "p.src", "PRINT 1\n");
    std::filesystem::create_directory(directory / "store");
    // The target is relative to the link's folder and does not exist yet; only its folder store
    // does.
    std::filesystem::create_symlink("store/p.bas", directory / "link.bas");
    // A link to a link, so following one step is not enough.
    std::filesystem::create_symlink("link.bas", directory / "chain.bas");
    for (const char* output : {"link.bas", "chain.bas"}) {
        SCOPED_TRACE(output);
        // Takes away what the first round created, so the second also starts with links that lead
        // to nothing.
        std::filesystem::remove(directory / "store/p.bas");
        const auto result = RunCommand({"-o", output, "p.src"}, {.directory = directory.path});
        EXPECT_EQ(result.status, 0) << result.err;
        // The links stay links; the file at the end of them is new.
        EXPECT_TRUE(std::filesystem::is_symlink(directory / "link.bas"));
        EXPECT_TRUE(std::filesystem::is_symlink(directory / "chain.bas"));
        EXPECT_EQ(readFile(directory / "store/p.bas"), "100 PRINT 1\r\n");
        // Only the top folder is listed: the new file is inside store, and nothing else may appear
        // beside the links.
        EXPECT_EQ(directory.Names(),
                  (std::set<std::string>{"p.src", "store", "link.bas", "chain.bas"}));
    }
    // A link in a circle names no file.
    std::filesystem::create_symlink("loop2.bas", directory / "loop1.bas");
    // Each link names the other, so following them never reaches a file and the run ends with a
    // file error.
    std::filesystem::create_symlink("loop1.bas", directory / "loop2.bas");
    const auto loop = RunCommand({"-o", "loop1.bas", "p.src"}, {.directory = directory.path});
    EXPECT_EQ(loop.status, 3);
    EXPECT_TRUE(std::filesystem::is_symlink(directory / "loop1.bas"));
}

// The dialogue's output question and a name longer than its field.
TEST(NumbererCommand, DialogueRefusesANameThatFillsItsField) {
    Directory directory;
    writeFile(directory / "main.src", "PRINT 1\n");
    // The file those 255 places would name, relative to the directory.
    const std::string kept = std::string(255 - directory.path.size() - 1, 'n');
    // The name is as long as makes the full path 255 characters: with a path of 20 it has 234
    // letters, and 20 + 1 + 234 = 255. If the dialogue cut the 300 letters and went on, it would
    // overwrite this file.
    writeFile(directory / kept, "the user's own file\n");
    testkit::NumbererAnswers answers;
    answers.input = "main.src";
    // Typed first and expected to be refused; the dialogue then asks again and gets out.bas.
    answers.refusedOutputs = {std::string(300, 'n')};
    answers.output = "out.bas";
    const auto result = testkit::runProcess(
        NUMBERER_PROGRAM, {.keys = answers.script(), .directory = directory.path, .env = {}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(directory / kept), "the user's own file\n");
    EXPECT_EQ(readFile(directory / "out.bas"), "100 PRINT 1\r\n");
    bool shown = false;
    // The error is on the screen only for a while, so the snapshots are searched until one shows
    // it.
    for (const auto& screen : testkit::snapshots(result.screens))
        shown = shown || ::testing::Matches(testkit::Shows("File error 5 creating nnnn"))(screen);
    EXPECT_TRUE(shown) << "no snapshot showed the file error";
}

}  // namespace

namespace {

// A shell command line in `directory`, the program as "$N"; the command
// sets st to the status it is judged by (of numberer in a pipeline).
numberer_testing::CommandResult InShell(const Directory& directory, const std::string& command) {
    // Standard error is kept outside the directory under test, so that tests can compare its list
    // of names.
    const testkit::TempDir outside;
    const std::string err = outside.file("stderr");
    // The braces keep st in the same shell, so echo can print it at the end. The script's only
    // output is that number.
    const std::string script = "cd " + testkit::quote(directory.path) +
                               " && N=" + testkit::quote(NUMBERER_PROGRAM) + " && { " + command +
                               "; } 2>" + testkit::quote(err) + "; echo $st";
    numberer_testing::CommandResult result;
    // bash is named because the commands may use PIPESTATUS, which a plain sh need not have.
    result.status =
        std::atoi(testkit::shell("bash -c " + testkit::quote(script) + " </dev/null").c_str());
    result.err = readFile(err);
    return result;
}

}  // namespace

namespace {

// An include whose full name is longer than a name may be would reach
// another file once cut: it is ignored, and the file its cut name reaches
// is never read.
TEST(NumbererCommand, AnIncludeWhoseFullNameIsTooLongIsIgnored) {
    Directory directory;
    std::filesystem::create_directory(directory / "SUB");
    // Makes the full name one character too long: path, "/", "SUB/" and the last part add up to
    // 256. With a path of 20 characters the last part is 256 - 25 = 231.
    const std::size_t last = 256 - (directory.path.size() + 1 + 4);
    // A single file name may have at most 255 characters. The subtraction is unsigned, so a path
    // of more than 251 characters would wrap round to a huge number, which this catches as well.
    ASSERT_LE(last, 255u) << "the test's folder has a name too short";
    // The final X is character 256, the one that cutting would lose. The name is in capitals
    // because the error list shows it so, and the message can then be compared as it stands.
    const std::string name = "SUB/" + std::string(last - 1, 'A') + "X";
    // The file of the first 255 characters of that full name.
    writeFile(directory / ("SUB/" + std::string(last - 1, 'A')), "PRINT \"ANOTHER FILE\"\n");
    // Both files exist, so the include is ignored for its length and not because it is missing.
    writeFile(directory / name, "PRINT \"THE INCLUDE\"\n");
    writeFile(directory / "main.src", "PRINT 1\n%" + name + "\nPRINT 2\n");
    const auto result =
        RunCommand({"--keep-going", "-o", "out.bas", "main.src"}, {.directory = directory.path});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "main.src:2: error: Include File Ignored: " + name + "\n");
    // Neither the include nor the file with the shorter name has left a line here, and the numbers
    // go on without a gap.
    EXPECT_EQ(readFile(directory / "out.bas"), "100 PRINT 1\r\n110 PRINT 2\r\n");
}

}  // namespace

// A run may have two outputs, one on a standard stream and one in a file. When the stream fails,
// the file must not be replaced either, so both old files are checked after each row.
TEST(NumbererCommand, AStandardStreamThatCannotBeWrittenLeavesTheFilesAsTheyWere) {
    struct Row {
        const char* name;
        std::string command;  // sets st
        int status;
        std::string message;  // a part of standard error
    };
    // clang-format off
    const Row rows[] = {
        {"the output on a closed standard output, beside a map",
         "\"$N\" prog.src -o - --map m.txt >&-; st=$?", 3, "standard output: it is closed"},
        {"the map on a closed standard output, beside an output",
         "\"$N\" --map - -o m.bas prog.src >&-; st=$?", 3, "standard output: it is closed"},
        {"the map on a full standard output, beside an output",
         "\"$N\" --map - -o m.bas prog.src >/dev/full; st=$?", 3,
         "cannot write the standard output: No space left on device"},
        {"the input from a closed standard input",
         "\"$N\" -o m.bas - <&-; st=$?", 3, "standard input: it is closed"},
        {"the output into a pipe whose reader has gone, beside a map",
         "\"$N\" -o - --map m.txt big.src | true; st=${PIPESTATUS[0]}", 128 + SIGPIPE, ""},
    };
    // clang-format on
    std::string big;
    // More than a pipe holds, numbered within the highest line number.
    for (int i = 0; i < 6000; ++i) big += "[L" + std::to_string(i) + "] GOTO [L0]\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Directory directory;
        writeFile(directory / "prog.src", "[A] PRINT \"X\"\nGOTO [A]\n");
        // Its 6000 lines are numbered up to 100 + 5999 * 10 = 60090, within the limit, so no
        // source error can end the run before the pipe does.
        writeFile(directory / "big.src", big);
        writeFile(directory / "m.txt", "the old map\n");
        writeFile(directory / "m.bas", "10 PRINT \"THE OLD PROGRAM\"\r\n");
        // Includes the old map and the old program, so the one comparison shows both that they
        // remain and that nothing new was added.
        const std::set<std::string> before = directory.Names();
        const auto result = InShell(directory, row.command);
        EXPECT_EQ(result.status, row.status) << result.err;
        // The pipe row has an empty message, which find meets at position 0. For that row the
        // status, 128 + 13 = 141, is what counts.
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(readFile(directory / "m.txt"), "the old map\n");
        EXPECT_EQ(readFile(directory / "m.bas"), "10 PRINT \"THE OLD PROGRAM\"\r\n");
        EXPECT_EQ(directory.Names(), before);  // nothing beside them
    }
}

namespace {

// The standard input is kept where TMPDIR says, and an endless one ends
// the run with a message naming that folder and nothing written, once the
// folder is full. Run in a mount namespace of its own: /tmp there is a
// small file system of its own, TMPDIR a 64 MiB one inside it, so that
// neither the machine's /tmp nor its memory fills.
TEST(NumbererCommand, AnEndlessStandardInputFillsTmpdirAndEndsClearly) {
    Directory directory;
    // The single "-" reads the standard input and writes to the standard output, so no file in the
    // directory is expected.
    testkit::RunOptions run = numberer_testing::AsRunOptions({"-"}, {.directory = directory.path});
    // The folder TMPDIR names, a small file system of its own in the run's
    // mount namespace. Not over /tmp: the program may be built there.
    const testkit::TempDir scratch;
    run.env["TMPDIR"] = scratch.path();
    // A bound for a run that would go on reading the endless input.
    run.timeoutSeconds = 60;
    // Set up just before the program starts, in the process that will become it, so the test's own
    // descriptors and mounts are left alone. A failure leaves through _exit with a number that the
    // test can recognise.
    run.beforeStart = [&scratch] {
        const int zero = ::open("/dev/zero", O_RDONLY);
        if (zero < 0 || ::dup2(zero, 0) < 0) ::_exit(126);
        // The order matters: first a mount namespace of its own, then every mount in it made
        // private, and only then the new file system. Without the middle step the mount could
        // spread to the rest of the machine.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", scratch.path().c_str(), "tmpfs", 0, "size=64m") != 0) {
            const std::string why = std::string("mount: ") + std::strerror(errno) + "\n";
            // Both ways end with 125. The test of write's result is there only so that it is used,
            // as nothing more could be done about a failure.
            if (::write(2, why.data(), why.size()) < 0) ::_exit(125);
            ::_exit(125);
        }
    };
    const auto result = testkit::runProcess(NUMBERER_PROGRAM, run);
    // Both the status and the prefix must match, so an error of the program itself is not taken
    // for a missing privilege and skipped.
    if (result.status == 125 && result.err.rfind("mount: ", 0) == 0)
        GTEST_SKIP() << "no file system can be mounted here: " << result.err;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.out, "");
    // The message must name the folder and the variable that chose it, as that is what a user can
    // change.
    EXPECT_EQ(result.err, "numberer: cannot keep the standard input in " + scratch.path() +
                              ": No space left on device (TMPDIR names the folder for it)\n");
    // Neither an output nor a part of the kept input may be left in the folder where the program
    // ran.
    EXPECT_EQ(directory.Names(), std::set<std::string>{});
}

}  // namespace

namespace {

// A line of 50 MiB is a line too long for the label form: the documented
// error, in memory bounded well below what such a line would take in each
// of its copies (under a limit of 256 MiB of address space).
TEST(NumbererCommand, LabelsOnAHugeLineGiveTheDocumentedErrorInBoundedMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "a sanitizer's build needs address space beyond any such limit";
#else
    Directory directory;
    // 50u << 20 is 52428800 characters on the second line. The short lines around it make sure
    // that the error names the right one.
    writeFile(directory / "huge.bas",
              "10 PRINT 1\n20 REM " + std::string(50u << 20, 'x') + "\n30 GOTO 10\n");
    testkit::RunOptions run = numberer_testing::AsRunOptions(
        {"--labels", "-o", "huge.src", "huge.bas"}, {.directory = directory.path});
    run.timeoutSeconds = 60;
    run.beforeStart = [] {
        // Sets the soft and the hard limit to 268435456 bytes. Five copies of the long line would
        // already take 250 MiB of that, leaving little for the program itself. The limit is kept
        // when the program is started.
        const struct rlimit most = {rlim_t(256) << 20, rlim_t(256) << 20};
        ::setrlimit(RLIMIT_AS, &most);
    };
    const auto result = testkit::runProcess(NUMBERER_PROGRAM, run);
    // Only the first 500 characters are shown on failure, in case the long line itself got into
    // the errors.
    EXPECT_EQ(result.status, 1) << result.err.substr(0, 500);
    EXPECT_EQ(result.err,
              "huge.bas:2: error: longer than 255 characters in the label form: numbering would "
              "cut it\n");
    // An error without --keep-going, so no output may be there.
    EXPECT_FALSE(std::filesystem::exists(directory / "huge.src"));
#endif
}

}  // namespace

namespace {

// A source with an error on every line lists its first thousand and then
// how many more, counted exactly: each error once, as the whole list would
// hold it. Pass 1 fills its thousand before pass 2 (a duplicate label on
// every other line besides the number past 65529 on every line), so that
// pass 2 finds its repeats among those pass 1 kept and those it set aside.
TEST(NumbererCommand, AnEndlessErrorListShowsItsFirstThousandAndCountsTheRest) {
    Directory directory;
    auto source = [](int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += i % 2 ? "[D] X\n" : "X\n";
        return text;
    };
    // The numbers start at the highest one allowed, so the limit is exceeded from the first line
    // on.
    const std::vector<std::string> options = {"--start", "65529", "--step", "10"};
    // A short source lists every error: what each line of the long one lists.
    writeFile(directory / "short.src", source(4));
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-o", "short.bas", "short.src"});
    const auto few = RunCommand(arguments, {.directory = directory.path});
    ASSERT_EQ(few.status, 1) << few.err;
    // For each line of the short source, what its errors say after the file name and line number,
    // in the order listed.
    std::map<int, std::vector<std::string>> atLine;
    std::istringstream listed(few.err);
    for (std::string entry; std::getline(listed, entry);) {
        // An entry such as "short.src:3: error: ..." is split at its first two colons: stoi reads
        // the 3 and stops at the second, and the text from there on is kept for use with other
        // line numbers.
        const std::size_t colon = entry.find(':');
        const int line = std::stoi(entry.substr(colon + 1));
        atLine[line].push_back(entry.substr(entry.find(':', colon + 1)));
    }
    // Each of the four lines must have at least one error, or the pattern repeated below would be
    // wrong.
    ASSERT_EQ(atLine.size(), 4u) << few.err;
    const int lines = 3000;
    std::string whole;
    std::size_t count = 0;
    for (int line = 1; line <= lines; ++line)
        for (const std::string& rest : atLine[line <= 2 ? line : line % 2 ? 3 : 4]) {
            // The count goes on past 1000, though nothing more is added to the text. With one
            // error on each line and a second on odd lines from 3 on, it ends at 3000 + 1499 =
            // 4499.
            if (++count <= 1000) whole += "long.src:" + std::to_string(line) + rest + "\n";
        }
    // Makes sure that the list really overflows; otherwise the subtraction below would wrap round.
    ASSERT_GT(count, 1000u);
    whole += "\u2026 and " + std::to_string(count - 1000) + " more\n";
    writeFile(directory / "long.src", source(lines));
    arguments = options;
    arguments.insert(arguments.end(), {"-o", "long.bas", "long.src"});
    const auto many = RunCommand(arguments, {.directory = directory.path});
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, whole);
    // Without a folder to set them aside in, the run ends with a file error.
    testkit::RunOptions nowhere =
        numberer_testing::AsRunOptions(arguments, {.directory = directory.path});
    // A folder that was never made, so the file for the further errors cannot be created there.
    nowhere.env["TMPDIR"] = directory / "missing";
    const auto stopped = testkit::runProcess(NUMBERER_PROGRAM, nowhere);
    // 3 and not 1: the failure to keep the errors outranks the errors in the source.
    EXPECT_EQ(stopped.status, 3);
    EXPECT_NE(stopped.err.find("numberer: cannot create a file in " + (directory / "missing") +
                               " for the errors past the listed ones: No such file or directory"),
              std::string::npos)
        << stopped.err;
    EXPECT_FALSE(std::filesystem::exists(directory / "long.bas"));
}

}  // namespace
