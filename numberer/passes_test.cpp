/*
 * Checks the error list, whole runs and the replacing of the output file, for the most part on
 * real files in a temporary directory. PassRun takes the sources by name and gives back the job
 * and the output after the passes. Where a run would hide the state in question, a test works on a
 * bare job or its OutputFile directly.
 */
#include "numberer/passes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "numberer/numbering_test_support.hpp"

namespace numberer {
namespace {

using namespace testing;

TEST(ErrorList, EveryErrorOnceInTheOrderOfItsLine) {
    TempDirectory directory;
    JobSettings settings;
    // Ten below 65529: the first line still fits, and Z in INC.BAS, the next line to be numbered,
    // is already reported.
    settings.startingNumber = 65519;
    settings.inputShown = "main.bas";
    // Pass 1 reports the duplicate, both passes the ignored include and the
    // numbers beyond 65529, pass 2 the undefined reference.
    PassRun run(directory,
                {{"MAIN.BAS", "[A] X\n%INC.BAS\n[A] GOTO [B]\nY\n"}, {"INC.BAS", "%GONE.BAS\nZ\n"}},
                settings);
    EXPECT_EQ(ErrorList(*run.job), (std::vector<std::string>{
                                       "INC.BAS:1: Include File Ignored: GONE.BAS",
                                       "INC.BAS:2: Number Exceeds65529",
                                       "main.bas:3: Duplicate Symbol: A",
                                       "main.bas:3: Undefined Symbol: B",
                                       "main.bas:3: Number Exceeds65529",
                                       "main.bas:4: Number Exceeds65529",
                                   }));
}

TEST(ErrorList, EmptyAfterAGoodRunAndForEachRun) {
    TempDirectory directory;
    PassRun run(directory, {{"MAIN.BAS", "GOTO [NOWHERE]\n"}});
    EXPECT_EQ(ErrorList(*run.job).size(), 1u);
    WriteBytes(directory.FullName("MAIN.BAS"), "[A] GOTO [A]\n");
    // The same job runs again, so an error left from the first run would show up here.
    RunPasses(*run.job);
    EXPECT_EQ(ErrorList(*run.job), std::vector<std::string>{});
}

TEST(ErrorList, ErrorOutsideAnyFileHasTheLineCount) {
    // No input file is open, so nothing stands before the first colon of the entry.
    TestJob test;
    test.job->state.sourceLineCount = 42;
    ReportError(*test.job, 42, "X", "Undefined Symbol");
    EXPECT_EQ(ErrorList(*test.job), std::vector<std::string>{":42: Undefined Symbol: X"});
}

TEST(RunPasses, JobWithoutAScreenWritesTheSameProgram) {
    TempDirectory directory;
    PassRun withScreen(directory, {{"MAIN.BAS", "[A] X\nGOTO [A]\n%MISSING.BAS\n"}});
    const std::unique_ptr<Job> job = CreateJob();
    ASSERT_NE(job, nullptr);
    job->settings = withScreen.job->settings;
    // Only the output name differs; both jobs read the same source.
    job->settings.outputName = directory.FullName("OTHER.BAS");
    RunPasses(*job);
    EXPECT_EQ(ReadBytes(directory.FullName("OTHER.BAS")), withScreen.output);
    EXPECT_EQ(ErrorList(*job), ErrorList(*withScreen.job));
}

TEST(OutputFile, WrittenBesideAndPutInPlaceOnlyWhenCommitted) {
    TempDirectory directory;
    WriteBytes(directory.FullName("OUT.BAS"), "old\r\n");
    TestJob test;
    OutputFile& output = test.job->output;
    const auto names = [&] {
        return std::distance(std::filesystem::directory_iterator(directory.path()), {});
    };
    output.Create(directory.FullName("out.bas"));  // reaches OUT.BAS
    output.Write("half a line");
    EXPECT_EQ(names(), 2);  // the new file beside the old one
    output.Abandon();
    EXPECT_EQ(ReadBytes(directory.FullName("OUT.BAS")), "old\r\n");
    EXPECT_EQ(names(), 1);

    output.Create(directory.FullName("out.bas"));
    output.Write("new\r\n");
    // Until the commit, a reader of the final name still gets the old content.
    EXPECT_EQ(ReadBytes(directory.FullName("OUT.BAS")), "old\r\n");
    output.Commit();
    EXPECT_EQ(ReadBytes(directory.FullName("OUT.BAS")), "new\r\n");
    EXPECT_EQ(names(), 1);
}

}  // namespace
}  // namespace numberer
