/*
 * Checks which files an include may open and how the input levels are left again. Where PassRun is
 * used, the order and numbers of the written lines show whether an include was read: a refused one
 * adds no line, uses no number and leaves its error on the screen. An include of the existing
 * output file throws instead, so that test drives RunPasses on a TestJob and catches the
 * FileError. One further test calls OpenInputFile and InputExhausted directly, without any pass.
 */
#include "numberer/passes/input_stack.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "numberer/passes/numbering_test.hpp"

namespace numberer {
namespace {

using namespace testing;

// The name field is 12 characters wide, so the name is padded with blanks and then cut; a long
// path is compared by its first 12 characters only. number is the padded source line count, which
// runs on across included files.
void ExpectIgnoredInclude(const PassRun& run, const char* number, const std::string& name) {
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, number));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, (name + std::string(12, ' ')).substr(0, 12)));
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Include File Ignored    "));
}

TEST(InputStack, IncludeUnderItsOwnNameIsRefused) {
    testkit::InTempDir directory;
    PassRun run(directory,
                {{"MAIN.BAS", "%inc.bas\r\nZ\r\n"}, {"inc.bas", "X\r\n%INC.BAS\r\nY\r\n"}});
    EXPECT_EQ(run.output, "100 X\r\n110 Y\r\n120 Z\r\n");
    ExpectIgnoredInclude(run, "    3", "INC.BAS");
}

TEST(InputStack, MainFileUnderAnotherNameIsRefused) {
    testkit::InTempDir directory;
    // Level 1 holds the full name; the relative name reaches the same file.
    PassRun run(directory, {{"MAIN.BAS", "A\r\n%main.bas\r\nB\r\n"}});
    // The two names differ as text, so comparing names cannot refuse this include; the device and
    // inode of the open file do.
    EXPECT_EQ(run.output, "100 A\r\n110 B\r\n");
    ExpectIgnoredInclude(run, "    2", "MAIN.BAS");
}

TEST(InputStack, FourLevelsAndNoMore) {
    testkit::InTempDir directory;
    // L5.BAS exists and can be read, so only the full stack refuses it. Its include is the eighth
    // line read: two lines from each of the four files.
    PassRun run(directory, {{"MAIN.BAS", "1\r\n%L2.BAS\r\n1B\r\n"},
                            {"L2.BAS", "2\r\n%L3.BAS\r\n"},
                            {"L3.BAS", "3\r\n%L4.BAS\r\n3B\r\n"},
                            {"L4.BAS", "4\r\n%L5.BAS\r\n4B\r\n"},
                            {"L5.BAS", "5\r\n"}});
    // Digits off become comments: the order of the lines shows the nesting.
    EXPECT_EQ(run.output,
              "100 '1\r\n110 '2\r\n120 '3\r\n130 '4\r\n140 '4B\r\n150 '3B\r\n160 '1B\r\n");
    ExpectIgnoredInclude(run, "    8", "L5.BAS");
    // InputExhausted blanks the field of each level it pops, so none may still show a name after
    // the run.
    for (int level = 1; level <= inputLevels; ++level)
        EXPECT_THAT(run.screen(), FieldIs(InputLevelField(level), std::string(12, ' ')));
}

TEST(InputStack, LinesAfterAnIncludeAndTheCountAcrossFiles) {
    testkit::InTempDir directory;
    // The unended Y in lib.bas counts as a line, and the empty file is opened but adds none. Lines
    // read up to the GOTO: A, the first include, X, Y, the second include, then the GOTO as the
    // sixth.
    PassRun run(directory, {{"MAIN.BAS", "A\r\n%lib.bas\r\n%EMPTY.BAS\r\nGOTO [NOPE]\r\n"},
                            {"lib.bas", "X\r\nY"},
                            {"Empty.Bas", ""}});
    EXPECT_EQ(run.output, "100 A\r\n110 X\r\n120 Y\r\n130 GOTO 65529\r\n65529 END\r\n");
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    6"));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, "NOPE        "));
}

TEST(InputStack, IncludeAsLastLinePopsSeveralLevels) {
    testkit::InTempDir directory;
    // When C.BAS ends, B.BAS and MAIN.BAS have no line left either, so a single call of
    // InputExhausted has to pop all three levels.
    PassRun run(directory,
                {{"MAIN.BAS", "A\r\n%B.BAS\r\n"}, {"B.BAS", "B\r\n%C.BAS"}, {"C.BAS", "C\r\n"}});
    EXPECT_EQ(run.output, "100 A\r\n110 B\r\n120 C\r\n");
    EXPECT_EQ(run.job->input.depth(), 0);
}

TEST(InputStack, IncludeOfTheOutputStopsTheRunBeforeAnythingIsWritten) {
    // Under its full name as stored, under that name upper-cased, under a
    // relative name, and under another link to the same file.
    for (const std::string form : {"full", "upper", "relative", "link"}) {
        SCOPED_TRACE(form);
        testkit::InTempDir directory;
        // The output must exist beforehand, because the stop is raised only for a file that could
        // be opened.
        testkit::writeFile(directory.dir.file("OUT.BAS"), "PRINT 9\r\n");
        // A hard link is a second name for the same inode, so only the identity of the file can
        // give it away, not its name.
        ASSERT_EQ(
            ::link(directory.dir.file("OUT.BAS").c_str(), directory.dir.file("other.bas").c_str()),
            0);
        TestJob test;
        Job& job = *test.job;
        job.settings.inputName = directory.dir.file("MAIN.BAS");
        job.settings.outputName = directory.dir.file("OUT.BAS");
        std::string include = form == "relative" ? "out.bas"
                              : form == "link"   ? "other.bas"
                                                 : job.settings.outputName;
        if (form == "upper") UpperCase(include);
        testkit::writeFile(job.settings.inputName, "A\r\n%" + include + "\r\nZ\r\n");
        try {
            RunPasses(job);
            ADD_FAILURE() << "the run went on";
        } catch (const FileError& stop) {
            // The include as written, the output as named.
            EXPECT_EQ(stop.message,
                      "Include " + include + " is the output file OUT.BAS: nothing written");
            EXPECT_EQ(stop.words, directory.dir.file("MAIN.BAS") + ":2: the include " + include +
                                      " is the output file " + directory.dir.file("OUT.BAS") +
                                      "; nothing was written");
        }
        // The stop has to come in pass 1, since pass 2 is the one that replaces the output.
        EXPECT_EQ(job.state.pass, 1);
        EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "PRINT 9\r\n");
        // MAIN.BAS, OUT.BAS and other.bas: the stopped run may leave no further file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.dir.path()), {}), 3);
    }
}

TEST(InputStack, IncludeNamedLikeAnOutputNotYetWrittenIsIgnored) {
    testkit::InTempDir directory;
    JobSettings settings;
    settings.outputName = directory.dir.file("OUT.BAS");
    // In pass 1 no file of that name exists yet, so OpenInputFile returns false before it compares
    // with the output. The include is therefore reported and skipped, and the run goes on.
    PassRun run(directory, {{"MAIN.BAS", "%" + settings.outputName + "\r\nZ\r\n"}}, settings);
    EXPECT_EQ(run.output, "100 Z\r\n");
    std::string upper = settings.outputName;
    UpperCase(upper);
    ExpectIgnoredInclude(run, "    1", upper);
}

TEST(InputStack, OpenInputFileShowsTheNameAndInputExhaustedClearsIt) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "A\r\n");
    testkit::writeFile(directory.dir.file("EMPTY.BAS"), "");
    TestJob test;
    Job& job = *test.job;
    job.settings.outputName = directory.dir.file("OUT.BAS");
    ASSERT_TRUE(OpenInputFile(job, directory.dir.file("MAIN.BAS")));
    ASSERT_TRUE(OpenInputFile(job, "EMPTY.BAS"));
    EXPECT_THAT(test.screen(), FieldIs(InputLevelField(1), "MAIN.BAS    "));
    EXPECT_THAT(test.screen(), FieldIs(InputLevelField(2), "EMPTY.BAS   "));
    // Two different refusals: no file has the first name, and the second is already open at level
    // 2.
    EXPECT_FALSE(OpenInputFile(job, "MISSING.BAS"));
    EXPECT_FALSE(OpenInputFile(job, "EMPTY.BAS"));

    // Pops the empty level 2 and stops at MAIN.BAS, which still has its line. Once that line is
    // read, the second call pops level 1 and returns true.
    EXPECT_FALSE(InputExhausted(job));
    EXPECT_EQ(job.input.depth(), 1);
    EXPECT_THAT(test.screen(), FieldIs(InputLevelField(2), std::string(12, ' ')));
    job.input.top().ReadLine(job.line);
    EXPECT_EQ(job.line, "A");
    EXPECT_TRUE(InputExhausted(job));
    EXPECT_THAT(test.screen(), FieldIs(InputLevelField(1), std::string(12, ' ')));
}

TEST(InputStack, NamedPipeWithoutAWriterReadsAsEmpty) {
    testkit::InTempDir directory;
    const std::string pipe = directory.dir.file("PIPE.BAS");
    // Opening a pipe for reading normally blocks until some process opens it for writing, and here
    // none does.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Should the pass wait for a writer, the watchdog becomes one, so that a
    // fault fails the test instead of hanging it.
    std::atomic<bool> finished{false}, rescued{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !finished; ++i) {
            // Waits about two seconds (200 rounds of 10 ms) before stepping in, so a pass that
            // does not block is never disturbed.
            if (i >= 200) {
                // With O_NONBLOCK this open fails while nobody has the pipe open for reading, so
                // rescued is set only when a reader is there.
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    PassRun run(directory, {{"MAIN.BAS", "A\r\n%PIPE.BAS\r\nB\r\n"}});
    // Set before the join, or the join would wait out the remaining rounds, up to about ten
    // seconds in all.
    finished = true;
    watchdog.join();
    EXPECT_FALSE(rescued);
    EXPECT_EQ(run.output, "100 A\r\n110 B\r\n");
    ExpectIgnoredInclude(run, "    2", "PIPE.BAS");
}

TEST(InputStack, OnlyRegularFilesAreIncluded) {
    // A device would be read for ever (or give pass 2 other lines than pass 1).
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        SCOPED_TRACE(device);
        testkit::InTempDir directory;
        PassRun run(directory, {{"MAIN.BAS", std::string("A\n%") + device + "\nB\n"}});
        EXPECT_EQ(run.output, "100 A\r\n110 B\r\n");
        // ClassifyLine reports the upper-cased name, and "/DEV/URANDOM" fills the 12 characters of
        // the field exactly.
        std::string upper = device;
        UpperCase(upper);
        ExpectIgnoredInclude(run, "    2", upper);
    }
}

}  // namespace
}  // namespace numberer
