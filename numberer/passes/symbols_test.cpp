/*
 * Checks how labels enter the job's symbol table, what lookups then find and what the progress
 * screen shows. Some tests define labels directly on a TestJob, with names and numbers of their
 * own choice; others run a source through PassRun, where the names come from its brackets and the
 * numbers from the passes. The last test compares lookups with a plain backward scan over the
 * table's entries.
 */
#include "numberer/passes/symbols.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numberer/passes/numbering_test.hpp"

namespace numberer {
namespace {

using namespace testing;

TEST(SymbolTable, GrowsAsLabelsAreDefined) {
    TestJob test;
    Job& job = *test.job;
    job.screen.DrawTemplate();
    // The count field: five columns, a wider count over the frame beside it.
    const ScreenField wideCount{symbolCountField.row, symbolCountField.column, 6};
    for (int i = 1; i <= 100000; ++i) {
        DefineLabel(job, "L" + std::to_string(i), i);
        if (i == 110 || i == 111) {
            EXPECT_THAT(test.screen(),
                        FieldIs(wideCount, "  " + std::to_string(i) + "\xe2\x95\x91"));
        }
        // The last count that fits the five columns and leaves the frame whole; one more label
        // puts a digit over it.
        if (i == 99999) {
            EXPECT_THAT(test.screen(), FieldIs(wideCount, "99999\xe2\x95\x91"));
        }
    }
    EXPECT_EQ(job.symbols.Count(), 100000u);
    EXPECT_THAT(test.screen(), FieldIs(wideCount, "100000"));
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "L100000     "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, std::string(idleMessage)));
    for (const int i : {1, 110, 111, 65536, 100000})
        EXPECT_EQ(LookupSymbol(job.symbols, "L" + std::to_string(i)), i);
    EXPECT_EQ(LookupSymbol(job.symbols, "L100001"), 0);
    // A duplicate among many still keeps the first.
    DefineLabel(job, "L5000", 7);
    EXPECT_EQ(LookupSymbol(job.symbols, "L5000"), 5000);
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, "Duplicate Symbol        "));
}

// A table that memory cannot hold reports the label it has no room for and
// keeps what it has.
TEST(SymbolTable, FullMemoryReportsOverflowAndKeepsItsCount) {
    TestJob test;
    Job& job = *test.job;
    // A limit of three entries stands in for memory running out. It is set before the first label,
    // since the assignment replaces the whole table.
    job.symbols = SymbolTable(3);
    for (int i = 1; i <= 3; ++i) DefineLabel(job, "L" + std::to_string(i), i * 10);
    job.state.sourceLineCount = 4;
    DefineLabel(job, "L4", 40);
    EXPECT_EQ(job.symbols.Count(), 3u);
    // DefineSymbol returns before it draws the count and the name, so these two fields still show
    // L3 while the error fields name L4.
    EXPECT_THAT(test.screen(), FieldIs(symbolCountField, "    3"));
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "L3          "));
    EXPECT_THAT(test.screen(), FieldIs(errorNumberField, "    4"));
    EXPECT_THAT(test.screen(), FieldIs(errorNameField, "L4          "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, "Symbol Table Overflow   "));
    EXPECT_EQ(LookupSymbol(job.symbols, "L4"), 0);
    EXPECT_EQ(LookupSymbol(job.symbols, "L3"), 30);
    EXPECT_EQ(LookupSymbol(job.symbols, "L1"), 10);
}

TEST(SymbolTable, NamesAreComparedExactly) {
    TestJob test;
    Job& job = *test.job;
    // The table neither trims nor changes case. SubstituteReferences does both to a name before
    // its lookup, so a label has to be entered trimmed and in upper case for a reference to find
    // it.
    DefineLabel(job, "A", 100);
    DefineLabel(job, " A", 110);
    DefineLabel(job, "A ", 120);
    EXPECT_EQ(job.symbols.Count(), 3u);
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
    // The first twelve letters are what the screen field has room for; they must not work as a
    // name.
    EXPECT_EQ(LookupSymbol(test.job->symbols, name.substr(0, 12)), 0);
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "ABCDEFGHIJKL"));
}

TEST(SymbolTable, DuplicateKeepsTheFirstDefinition) {
    testkit::InTempDir directory;
    // [a] is the same label as [A] here. Its line is still written as 110, but the reference goes
    // to the first definition, 100.
    PassRun run(directory, {{"MAIN.BAS", "[A] X\r\n[a] Y\r\nGOTO [A]\r\n"}});
    EXPECT_EQ(run.output, "100 X\r\n110 Y\r\n120 GOTO 100\r\n");
    EXPECT_EQ(run.job->symbols.Count(), 1u);
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    2"));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, "A           "));
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Duplicate Symbol        "));
}

TEST(SymbolTable, ManyLabelsAllResolve) {
    testkit::InTempDir directory;
    std::string source;
    for (int i = 1; i <= 1000; ++i) source += "[L" + std::to_string(i) + "]\r\n";
    source += "GOTO [L111]:GOTO [L110]:GOTO [L1000]\r\n";
    PassRun run(directory, {{"MAIN.BAS", source}});
    // Each label takes one line, so label n has the number 100 + 10 * (n - 1): L111 gives 1200,
    // L110 gives 1190 and L1000 gives 10090.
    const std::string tail = "10090 'L1000\r\n10100 GOTO 1200:GOTO 1190:GOTO 10090\r\n";
    // With a shorter output the subtraction below would wrap around and substr would throw.
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
    EXPECT_EQ(run.job->symbols.Count(), 1000u);
    EXPECT_THAT(run.screen(), FieldIs(symbolCountField, " 1000"));
}

TEST(SymbolTable, LookupAgreesWithAScanFromTheNewest) {
    // Short names of few letters collide often in any index.
    const std::string letters = "AB [";
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        TestJob test;
        Job& job = *test.job;
        std::vector<std::pair<std::string, std::int32_t>> defined;
        const auto name = [&] {
            std::string n;
            // Zero to three characters out of four make 1 + 4 + 16 + 64 = 85 possible names, so
            // 600 definitions are bound to repeat some.
            for (std::size_t k = random() % 4; k > 0; --k) n += letters[random() % letters.size()];
            return n;
        };
        for (int i = 0; i < 600; ++i) {
            const std::string n = name();
            // Starts at 1, as 0 means not found.
            const std::int32_t number = i + 1;
            // Both ways in: the duplicate check of a label, and entries added
            // as they come (the newest of a name wins).
            if (random() % 2)
                DefineLabel(job, n, number);
            else
                DefineSymbol(job, n, number);
        }
        // Read back from the table, not noted while defining, because DefineLabel leaves
        // duplicates out.
        for (std::size_t i = 0; i < job.symbols.Count(); ++i) {
            const Symbol& entry = job.symbols[i];
            defined.emplace_back(std::string(job.symbols.Name(entry)), entry.number);
        }
        for (int probe = 0; probe < 100; ++probe) {
            const std::string n = name();
            std::int32_t expected = 0;
            for (auto it = defined.rbegin(); it != defined.rend() && expected == 0; ++it)
                if (it->first == n) expected = it->second;
            ASSERT_EQ(LookupSymbol(job.symbols, n), expected) << "'" << n << "'";
        }
        // Clearing must also make the old names unfindable, as RunPasses reuses the table for each
        // run.
        job.symbols.Clear();
        ASSERT_EQ(LookupSymbol(job.symbols, defined.front().first), 0);
    }
}

}  // namespace
}  // namespace numberer
