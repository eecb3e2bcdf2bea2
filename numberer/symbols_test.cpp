#include "numberer/symbols.hpp"

#include <gtest/gtest.h>

#include "numberer/numbering_test_support.hpp"

namespace numberer {
namespace {

using namespace testing;

TEST(SymbolTable, FullTableReportsOverflowAndKeepsItsCount) {
    TestJob test;
    Job& job = *test.job;
    for (int i = 1; i <= symbolCapacity; ++i)
        DefineLabel(job, "L" + std::to_string(i), i * 10);
    EXPECT_EQ(job.symbols.count, 110);
    EXPECT_THAT(test.screen(), FieldIs(symbolCountField, "  110"));
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "L110        "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, std::string(24, ' ')));

    job.state.sourceLineCount = 111;
    DefineLabel(job, "L111", 1110);
    EXPECT_EQ(job.symbols.count, 110);
    EXPECT_THAT(test.screen(), FieldIs(symbolCountField, "  110"));
    EXPECT_THAT(test.screen(), FieldIs(errorNumberField, "  111"));
    EXPECT_THAT(test.screen(), FieldIs(errorNameField, "L111        "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, "Symbol Table Overflow   "));
    EXPECT_EQ(LookupSymbol(job.symbols, "L111"), 0);
    EXPECT_EQ(LookupSymbol(job.symbols, "L110"), 1100);
    EXPECT_EQ(LookupSymbol(job.symbols, "L1"), 10);
}

TEST(SymbolTable, NamesAreComparedExactly) {
    TestJob test;
    Job& job = *test.job;
    DefineLabel(job, "A", 100);
    DefineLabel(job, " A", 110);
    DefineLabel(job, "A ", 120);
    EXPECT_EQ(job.symbols.count, 3);
    EXPECT_EQ(LookupSymbol(job.symbols, "A"), 100);
    EXPECT_EQ(LookupSymbol(job.symbols, " A"), 110);
    EXPECT_EQ(LookupSymbol(job.symbols, "A "), 120);
    EXPECT_EQ(LookupSymbol(job.symbols, "a"), 0);
    EXPECT_EQ(LookupSymbol(job.symbols, ""), 0);
}

TEST(SymbolTable, LongNameStoredInFullShownCut) {
    TestJob test;
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    DefineLabel(*test.job, name, 100);
    EXPECT_EQ(LookupSymbol(test.job->symbols, name), 100);
    EXPECT_EQ(LookupSymbol(test.job->symbols, name.substr(0, 12)), 0);
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "ABCDEFGHIJKL"));
}

TEST(SymbolTable, DuplicateKeepsTheFirstDefinition) {
    TempDirectory directory;
    PassRun run(directory, {{"MAIN.BAS", "[A] X\r\n[a] Y\r\nGOTO [A]\r\n"}});
    EXPECT_EQ(run.output, "100 X\r\n110 Y\r\n120 GOTO 100\r\n");
    EXPECT_EQ(run.job->symbols.count, 1);
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    2"));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, "A           "));
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Duplicate Symbol        "));
}

TEST(SymbolTable, OverflowedLabelIsUndefinedButNumbered) {
    TempDirectory directory;
    std::string source;
    for (int i = 1; i <= 111; ++i)
        source += "[L" + std::to_string(i) + "]\r\n";
    source += "GOTO [L111]:GOTO [L110]\r\n";
    PassRun run(directory, {{"MAIN.BAS", source}});
    const std::string tail = "1200 'L111\r\n1210 GOTO 65529:GOTO 1190\r\n65529 END\r\n";
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

}  // namespace
}  // namespace numberer
