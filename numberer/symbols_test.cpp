/*
 * Checks that labels enter the symbol table, are found again and show on the screen. Three tests
 * define labels on a bare job; two run whole sources through PassRun and compare the numbered
 * output. The last compares LookupSymbol with a plain scan over random names.
 */
#include "numberer/symbols.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "numberer/numbering_test_support.hpp"

namespace numberer {
namespace {

using namespace testing;

TEST(SymbolTable, FullTableReportsOverflowAndKeepsItsCount) {
    TestJob test;
    Job& job = *test.job;
    // The table holds 110 entries, so this fills it exactly: L1 gets 10, L110 gets 1100.
    for (int i = 1; i <= symbolCapacity; ++i)
        DefineLabel(job, "L" + std::to_string(i), i * 10);
    EXPECT_EQ(job.symbols.count, 110);
    EXPECT_THAT(test.screen(), FieldIs(symbolCountField, "  110"));
    EXPECT_THAT(test.screen(), FieldIs(lastSymbolField, "L110        "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, std::string(24, ' ')));

    // The error report takes its number from here: 111 is the source line, while the table's count
    // stays 110.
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
    // The screen field holds 12 characters, but the cut name is no entry: only all 26 letters
    // match.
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

// Numbers start at 100 in steps of 10, so label line n gets 90 + 10n: L110 is at 1190, L111 at
// 1200. L111 finds no room in the table, so its GOTO gets 65529, the number of the closing END
// line.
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
            // 0 to 3 letters out of 4 make 85 possible names, so 150 definitions must repeat some.
            for (std::size_t k = random() % 4; k > 0; --k)
                n += letters[random() % letters.size()];
            return n;
        };
        for (int i = 0; i < 150; ++i) {
            const std::string n = name();
            // Numbers start at 1 because 0 stands for unknown, here and in LookupSymbol.
            const std::int32_t number = i + 1;
            // Both ways in: the duplicate check of a label, and entries added
            // as they come (the newest of a name wins).
            if (random() % 2)
                DefineLabel(job, n, number);
            else
                DefineSymbol(job, n, number);
        }
        // Read back from the table, not from the names tried, since duplicate labels and entries
        // beyond the capacity are refused.
        for (int i = 0; i < job.symbols.count; ++i) {
            const Symbol& entry = job.symbols.entries[static_cast<std::size_t>(i)];
            defined.emplace_back(std::string(entry.Name()), entry.number);
        }
        for (int probe = 0; probe < 100; ++probe) {
            const std::string n = name();
            std::int32_t expected = 0;
            for (auto it = defined.rbegin(); it != defined.rend() && expected == 0; ++it)
                if (it->first == n)
                    expected = it->second;
            ASSERT_EQ(LookupSymbol(job.symbols, n), expected) << "'" << n << "'";
        }
        // The first name tried meets an empty table and is stored, so front() exists and must be
        // gone after this.
        job.symbols.Clear();
        ASSERT_EQ(LookupSymbol(job.symbols, defined.front().first), 0);
    }
}

}  // namespace
}  // namespace numberer
