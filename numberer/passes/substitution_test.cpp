/*
 * Checks the rewrite of a statement text, first alone and then as part of whole runs. The direct
 * tests enter labels with DefineSymbol where they need them, call SubstituteReferences and compare
 * the text, the undefined-reference flag or the reported errors. The random test takes its
 * expected results from a second, simpler rewrite kept here, so a change to the rules has to be
 * made in both. The WriteLines tests put a source through PassRun and compare the complete output,
 * closing line included.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "numberer/passes/numbering_test.hpp"
#include "numberer/passes/output.hpp"
#include "numberer/passes/symbols.hpp"

namespace numberer {
namespace {

using namespace testing;

struct RewriteCase {
    const char* text;
    bool suppressComments, eliminateBlanks;
    const char* rewritten;
    bool undefined;
};

TEST(SubstituteReferences, RewriteTable) {
    // Inside quotes nothing changes, even when the string is never closed: the second row keeps
    // its bracket, both blanks and the apostrophe. A bracket left open takes the rest of the text
    // as its name, so "[a" still finds A.
    const RewriteCase cases[] = {
        {"PRINT \"[A]\"", false, false, "PRINT \"[A]\"", false},
        {"PRINT \"[A]  'x", true, true, "PRINT\"[A]  'x", false},
        {"PRINT \"it's\" 'c", true, false, "PRINT \"it's\" ", false},
        {"PRINT \"A  B\"  ;  C", false, true, "PRINT\"A  B\";C", false},
        {"GOTO [a", false, false, "GOTO 100", false},
        {"GOTO [ a ] ", false, false, "GOTO 100 ", false},
        {"GOTO []", false, false, "GOTO 65529", true},
        {"GOSUB [A]  :X=1", false, false, "GOSUB 100 :X=1", false},
        {"GOSUB [A]  :X=1", false, true, "GOSUB100:X=1", false},
        {"X=1 'c", true, false, "X=1 ", false},
        {"X=1 'c [NOPE]", false, false, "X=1 'c [NOPE]", false},
        {"X  =   1", false, false, "X = 1", false},
        {"REM [A] ]x", false, false, "REM 100 ]x", false},
        {"ON X GOTO [A],[B A],[A]", false, false, "ON X GOTO 100,65529,100", true},
        {"[LONG NAME OF A LABEL]", false, false, "7", false},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new job for each row, because SubstituteReferences sets the undefined-reference flag
        // and does not clear it; RunPass does that when a pass begins.
        TestJob test;
        Job& job = *test.job;
        job.settings = Settings(c.suppressComments, c.eliminateBlanks);
        DefineSymbol(job, "A", 100);
        DefineSymbol(job, "LONG NAME OF A LABEL", 7);
        std::string text = c.text;
        SubstituteReferences(job, text);
        EXPECT_EQ(text, c.rewritten);
        EXPECT_EQ(job.state.undefinedReference, c.undefined);
    }
}

// The rewrite by its rules, one character at a time: the model the quick
// rewrite must agree with.
std::string RewriteByTheRules(const std::string& text, bool suppressComments, bool eliminateBlanks,
                              const std::map<std::string, std::int32_t>& labels,
                              std::vector<std::string>& undefined, bool& cut) {
    std::string out;
    cut = false;
    const auto put = [&](const std::string& more) {
        // With 253 characters in `out` and "100" to add, room is 2: "10" goes in and `cut` is set.
        // At 255 room is 0 and nothing more is added.
        const std::size_t room = 255 - std::min<std::size_t>(255, out.size());
        cut |= more.size() > room;
        out += more.substr(0, room);
    };
    bool inString = false;
    // Starting as a blank drops the blanks at the start of a text even when single blanks are
    // kept.
    char previous = ' ';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Switching before the test sends the opening quote through the string branch and the
        // closing one through the last else; both are copied.
        if (c == '"') inString = !inString;
        if (inString) {
            put(std::string(1, c));
        } else if (c == ' ') {
            if (!eliminateBlanks && previous != ' ') put(" ");
        } else if (c == '\'') {
            if (!suppressComments) put(text.substr(i));
            break;
        } else if (c == '[') {
            std::size_t close = text.find(']', i + 1);
            if (close == std::string::npos) close = text.size();
            std::string name = text.substr(i + 1, close - i - 1);
            TrimBlanks(name);
            UpperCase(name);
            const auto found = labels.find(name);
            if (found == labels.end()) undefined.push_back(name);
            put(std::to_string(found == labels.end() ? 65529 : found->second));
            // Any character but a blank would do: the first of the blanks after a reference is
            // kept, the next ones are dropped.
            previous = '0';
            i = close;
            continue;
        } else {
            put(std::string(1, c));
        }
        previous = c;
    }
    return out;
}

TEST(SubstituteReferences, AgreesWithTheRulesOverRandomTexts) {
    // LOOP has the number that unknown names get, so the flag must come from the lookup and not
    // from the number written.
    const std::map<std::string, std::int32_t> labels{{"A", 100}, {"B A", 7}, {"LOOP", 65529}};
    const std::string alphabet = "\"\"  \t''[[]]aAbB1 X:LOOPloop";
    std::mt19937 random(20261222);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Lengths run to 39, in every tenth round to 299, so that some texts can go past the 255
        // characters.
        const std::size_t length = random() % (round % 10 == 0 ? 300 : 40);
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        const bool suppress = random() % 2, eliminate = random() % 2;
        SCOPED_TRACE(text);
        TestJob test;
        Job& job = *test.job;
        job.settings = Settings(suppress, eliminate);
        for (const auto& [name, number] : labels) DefineSymbol(job, name, number);
        std::vector<std::string> undefined;
        bool cut = false;
        const std::string expected =
            RewriteByTheRules(text, suppress, eliminate, labels, undefined, cut);
        SubstituteReferences(job, text);
        ASSERT_EQ(text, expected);
        ASSERT_EQ(job.state.undefinedReference, !undefined.empty());
        std::vector<std::string> reported;
        int warnings = 0;
        for (const SourceError& error : job.errors) {
            if (IsWarning(error)) {
                ++warnings;
                ASSERT_EQ(ErrorMessage(job, error), warningLineCut);
            } else {
                // One entry for each failed reference, in text order; a name that fails twice is
                // expected twice.
                reported.emplace_back(ErrorName(job, error));
            }
        }
        ASSERT_EQ(reported, undefined);
        // A text that lost characters says so, once.
        ASSERT_EQ(warnings, cut ? 1 : 0);
    }
}

TEST(SubstituteReferences, UndefinedReferenceIsReported) {
    TestJob test;
    Job& job = *test.job;
    job.state.sourceLineCount = 42;
    std::string text = "GOTO [ nowhere ]";
    SubstituteReferences(job, text);
    EXPECT_EQ(text, "GOTO 65529");
    EXPECT_THAT(test.screen(), FieldIs(errorNumberField, "   42"));
    EXPECT_THAT(test.screen(), FieldIs(errorNameField, "NOWHERE     "));
    EXPECT_THAT(test.screen(), FieldIs(errorMessageField, "Undefined Symbol        "));

    // An empty name must blank the field, or NOWHERE from the error before would still show.
    text = "GOTO []";
    SubstituteReferences(job, text);
    EXPECT_THAT(test.screen(), FieldIs(errorNameField, std::string(12, ' ')));
}

TEST(SubstituteReferences, ResultIsCutAt255) {
    TestJob test;
    DefineSymbol(*test.job, "A", 12345);
    // 250 characters and five digits make exactly 255, so Y and Z are lost.
    std::string text = std::string(250, 'X') + "[A]YZ";
    SubstituteReferences(*test.job, text);
    EXPECT_EQ(text, std::string(250, 'X') + "12345");
}

TEST(WriteLines, SingleEndLineForManyUnresolvedReferences) {
    testkit::InTempDir directory;
    PassRun run(directory, {{"MAIN.BAS", "GOTO [X]\r\nGOSUB [Y]:GOTO [Z]\r\n"}});
    EXPECT_EQ(run.output, "100 GOTO 65529\r\n110 GOSUB 65529:GOTO 65529\r\n65529 END\r\n");
}

// The worked example, both setting columns.
TEST(WriteLines, WorkedExample) {
    const std::string source =
        "' demo\r\n[START] CLS\r\n= 1, 2, 3\r\n1PRINT 1\r\n0PRINT 0\r\n"
        "FOR I=1 TO 3:  READ X  : NEXT\r\nIF X>2 THEN GOTO [ start ]\r\n[FINISH]\r\n"
        "GOSUB [NOWHERE]\r\n!PRINT [kept]\r\n";
    struct Case {
        bool suppressComments, eliminateBlanks;
        const char* written;
    };
    // Suppressing comments removes the first and fourth source lines before they take a number, so
    // CLS moves from 110 to 100 and the GOTO follows it. A label alone on its line keeps an output
    // line in both cases, so a jump to it has a target.
    const Case cases[] = {
        {false, false,
         "100 ' demo\r\n110 CLS\r\n120 DATA 1, 2, 3\r\n130 '1PRINT 1\r\n140 PRINT 0\r\n"
         "150 FOR I=1 TO 3: READ X : NEXT\r\n160 IF X>2 THEN GOTO 110\r\n170 'FINISH\r\n"
         "180 GOSUB 65529\r\n190 PRINT [kept]\r\n65529 END\r\n"},
        {true, true,
         "100CLS\r\n110DATA 1, 2, 3\r\n120PRINT0\r\n130FORI=1TO3:READX:NEXT\r\n"
         "140IFX>2THENGOTO100\r\n150'\r\n160GOSUB65529\r\n170PRINT [kept]\r\n65529 END\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suppressComments);
        testkit::InTempDir directory;
        PassRun run(directory, {{"MAIN.BAS", source}},
                    Settings(c.suppressComments, c.eliminateBlanks));
        EXPECT_EQ(run.output, c.written);
        // The ninth source line, GOSUB [NOWHERE]: the field counts source lines, not output
        // numbers.
        EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    9"));
        EXPECT_THAT(run.screen(), FieldIs(errorNameField, "NOWHERE     "));
        EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Undefined Symbol        "));
    }
}

}  // namespace
}  // namespace numberer
