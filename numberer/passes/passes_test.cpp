#include "numberer/passes/passes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "numberer/passes/numbering_test.hpp"

namespace numberer {
namespace {

using namespace testing;

TEST(ErrorList, EveryErrorOnceInTheOrderOfItsLine) {
    testkit::InTempDir directory;
    JobSettings settings;
    settings.startingNumber = 65519;
    settings.inputShown = "main.bas";
    // Pass 1 reports the duplicate, both passes the ignored include and the
    // numbers beyond 65529, pass 2 the undefined reference.
    PassRun run(directory,
                {{"MAIN.BAS", "[A] X\n%INC.BAS\n[A] GOTO [B]\nY\n"}, {"INC.BAS", "%GONE.BAS\nZ\n"}},
                settings);
    EXPECT_EQ(ErrorList(*run.job), (std::vector<std::string>{
                                       "INC.BAS:1: error: Include File Ignored: GONE.BAS",
                                       "INC.BAS:2: error: Number Exceeds65529",
                                       "main.bas:3: error: Duplicate Symbol: A",
                                       "main.bas:3: error: Undefined Symbol: B",
                                       "main.bas:3: error: Number Exceeds65529",
                                       "main.bas:4: error: Number Exceeds65529",
                                   }));
}

TEST(ErrorList, WarningsForWhatNumberingChangesSilently) {
    testkit::InTempDir directory;
    JobSettings settings;
    settings.inputShown = "main.bas";
    settings.conditionals.fill(false);
    const std::string x250(250, 'x');
    // Cut as read (once, however often the line is cut again), as made into
    // DATA, as a variant made a comment, and as rewritten; TABs in strings
    // but not in a comment or outside the quotes.
    settings.startingNumber = 10000;  // five digits where a reference had three
    // clang-format off
    PassRun run(directory,
                {{"MAIN.BAS", "[A]\n"
                              "REM " + x250 + "\n"                  // 2: 254 characters, kept
                              "REM " + x250 + "yz\n"                // 3: cut as read
                              "= " + x250 + "w\n"                   // 4: DATA beyond 255
                              "1" + std::string(254, 'v') + "\n"    // 5: the mark pushes one out
                              "X=\"" + std::string(240, 'r') + "\"[A][A][A]\n"  // 6: rewritten
                              "PRINT \"a\tb\"\t:\tX=1\n"             // 7: one TAB in a string
                              "PRINT 1\t' say \"a\tb\"\n"             // 8: in a comment
                              "\tPRINT \"open\t\n"                     // 9: a string left open
                              "GOTO [NONE]\n"}},
                settings);
    // clang-format on
    const std::vector<std::string> list = ErrorList(*run.job);
    const std::vector<std::string> expected{
        "main.bas:3: warning: line cut at 255 characters",
        "main.bas:4: warning: line cut at 255 characters",
        "main.bas:5: warning: line cut at 255 characters",
        "main.bas:6: warning: line cut at 255 characters",
        "main.bas:7: warning: TAB in a string becomes a blank",
        "main.bas:9: warning: TAB in a string becomes a blank",
        "main.bas:10: error: Undefined Symbol: NONE",
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(CountErrors(*run.job), 1u);
    // Only errors show on the screen.
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Undefined Symbol        "));
}

TEST(ErrorList, EmptyAfterAGoodRunAndForEachRun) {
    testkit::InTempDir directory;
    PassRun run(directory, {{"MAIN.BAS", "GOTO [NOWHERE]\n"}});
    EXPECT_EQ(ErrorList(*run.job).size(), 1u);
    testkit::writeFile(directory.dir.file("MAIN.BAS"), "[A] GOTO [A]\n");
    RunPasses(*run.job);
    EXPECT_EQ(ErrorList(*run.job), std::vector<std::string>{});
}

TEST(ErrorList, ErrorOutsideAnyFileHasTheLineCount) {
    TestJob test;
    test.job->state.sourceLineCount = 42;
    ReportError(*test.job, 42, "X", "Undefined Symbol");
    EXPECT_EQ(ErrorList(*test.job), std::vector<std::string>{":42: error: Undefined Symbol: X"});
}

// Line counts past 2^31 neither wrap nor lose their order: the count of
// lines read and the line of an error in a file are 64-bit.
TEST(ErrorList, LineCountsPast2To31KeepTheirNumbersAndOrder) {
    TestJob test;
    Job& job = *test.job;
    for (const std::int64_t count :
         {std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{5000000000}}) {
        job.state.sourceLineCount = count;
        ReportError(job, count, "X" + std::to_string(count), "Undefined Symbol");
    }
    EXPECT_EQ(ErrorList(job), (std::vector<std::string>{
                                  ":2147483647: error: Undefined Symbol: X2147483647",
                                  ":2147483648: error: Undefined Symbol: X2147483648",
                                  ":5000000000: error: Undefined Symbol: X5000000000",
                              }));
    EXPECT_EQ(PlaceText(job, SourcePlace{-1, 4294967297}), ":4294967297");
}

TEST(RunPasses, JobWithoutAScreenWritesTheSameProgram) {
    testkit::InTempDir directory;
    PassRun withScreen(directory, {{"MAIN.BAS", "[A] X\nGOTO [A]\n%MISSING.BAS\n"}});
    const std::unique_ptr<Job> job = CreateJob();
    ASSERT_NE(job, nullptr);
    job->settings = withScreen.job->settings;
    job->settings.outputName = directory.dir.file("OTHER.BAS");
    RunPasses(*job);
    EXPECT_EQ(testkit::readFile(directory.dir.file("OTHER.BAS")), withScreen.output);
    EXPECT_EQ(ErrorList(*job), ErrorList(*withScreen.job));
}

TEST(OutputFile, WrittenBesideAndPutInPlaceOnlyWhenCommitted) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("OUT.BAS"), "old\r\n");
    TestJob test;
    OutputFile& output = test.job->output;
    const auto names = [&] {
        return std::distance(std::filesystem::directory_iterator(directory.dir.path()), {});
    };
    output.Create(directory.dir.file("out.bas"));  // reaches OUT.BAS
    output.Write("half a line");
    EXPECT_EQ(names(), 2);  // the new file beside the old one
    output.Abandon();
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "old\r\n");
    EXPECT_EQ(names(), 1);

    output.Create(directory.dir.file("out.bas"));
    output.Write("new\r\n");
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "old\r\n");
    output.Commit();
    EXPECT_EQ(testkit::readFile(directory.dir.file("OUT.BAS")), "new\r\n");
    EXPECT_EQ(names(), 1);
}

TEST(ProgressScreen, PassesEndWithTheExactCounts) {
    // A count that is no multiple of the lines between two looks at the
    // clock, and a pass that ends early: the screen shows where each ended.
    std::string source;
    for (int i = 0; i < 1000; ++i) source += "X\r\n";
    {
        testkit::InTempDir directory;
        PassRun run(directory, {{"MAIN.BAS", source + "GOTO [NOWHERE]\r\n"}});
        EXPECT_THAT(run.screen(), FieldIs(passField, "    2"));
        EXPECT_THAT(run.screen(), FieldIs(lineCountField, " 1001"));
        EXPECT_THAT(run.screen(), FieldIs(errorNumberField, " 1001"));
        EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Undefined Symbol        "));
        EXPECT_THAT(run.screen(), FieldIs(outputNameField, "OUT.BAS     "));
    }
    {
        testkit::InTempDir directory;
        testkit::writeFile(directory.dir.file("OUT.BAS"), "PRINT 9\r\n");
        TestJob test;
        test.console.ResetScreen();
        test.job->screen.DrawTemplate();
        test.job->settings.inputName = directory.dir.file("MAIN.BAS");
        test.job->settings.outputName = directory.dir.file("OUT.BAS");
        testkit::writeFile(test.job->settings.inputName, source + "%OUT.BAS\r\nZ\r\n");
        EXPECT_THROW(RunPasses(*test.job), FileError);
        EXPECT_THAT(test.screen(), FieldIs(passField, "    1"));
        EXPECT_THAT(test.screen(), FieldIs(lineCountField, " 1001"));
        EXPECT_THAT(test.screen(), FieldIs(InputLevelField(1), "MAIN.BAS    "));
        EXPECT_THAT(test.screen(), CursorAt(3, 26));  // after the count, the last field written
    }
}

}  // namespace
}  // namespace numberer
