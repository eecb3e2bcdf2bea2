/*
 * Runs complete two-pass jobs over small source files and compares the written program byte for
 * byte, with the error fields of the screen and the final line number where they matter. PassRun
 * writes the files, runs both passes and reads the output back in its constructor, so a test only
 * states its source and checks the result. Unless a test sets another start, numbers run from 100
 * in steps of 10. Table tests give each row a directory of its own, so no output is left over from
 * the row before.
 */
#include "numberer/passes/classifier.hpp"

#include <gtest/gtest.h>

#include "numberer/passes/numbering_test.hpp"

namespace numberer {
namespace {

using namespace testing;

// One source line with the settings it runs under. written is the whole output file, and next is
// the number left after the line: 110 when the line used up 100, still 100 when it vanished.
struct LineCase {
    const char* source;
    bool suppressComments, eliminateBlanks;
    int onDigit;  // a conditional digit switched on besides "0", or -1
    const char* written;
    std::int32_t next;
};

TEST(ClassifyLine, LineFormsTable) {
    // Rows worth tracing: "1[LOOP] X=X+1" with 1 off becomes a comment before its bracket is
    // looked at, so no label is split off. "!PRINT [A] 'x" passes through whole although both
    // settings are on; only the blank after the number goes. "[END] 'note" with comments
    // suppressed still yields a line, because the label needs one to stand on.
    const LineCase cases[] = {
        {"10 PRINT", false, false, -1, "100 '10 PRINT\r\n", 110},
        {"10 PRINT", false, false, 1, "100 0 PRINT\r\n", 110},
        {"12 X=1", false, false, 1, "100 2 X=1\r\n", 110},
        {"\t 1 \tX=1\t", false, false, 1, "100 X=1\r\n", 110},
        {"1[LOOP] X=X+1", false, false, -1, "100 '1[LOOP] X=X+1\r\n", 110},
        {"[LOOP", false, false, -1, "100 'LOOP\r\n", 110},
        {"[]", false, false, -1, "100 '[]\r\n", 110},
        {"= 1, 2", false, false, -1, "100 DATA 1, 2\r\n", 110},
        {"=   \t ", false, false, -1, "", 100},
        {"!PRINT [A] 'x", true, true, -1, "100PRINT [A] 'x\r\n", 110},
        {"!", false, false, -1, "", 100},
        {"'note", true, false, -1, "", 100},
        {"' a  [B]", false, false, -1, "100 ' a  [B]\r\n", 110},
        {"[END] 'note", true, false, -1, "100 '\r\n", 110},
        {"[END] 'note", false, false, -1, "100 'note\r\n", 110},
        {"[FINISH]", true, true, -1, "100'\r\n", 110},
        // Without blanks, digits at the start of the text keep one blank
        // after the number, so that the number stays what it was.
        {"!10 REM", false, true, -1, "100 10 REM\r\n", 110},
        {"12 X = 1", false, true, 1, "100 2X=1\r\n", 110},
        {"[L] 5 PRINT", false, true, -1, "100 5PRINT\r\n", 110},
        {"[A] [A]", true, true, -1, "100 100\r\n", 110},  // a reference at the start
        {"= 1, 2", false, true, -1, "100DATA 1, 2\r\n", 110},
        {"!.5", false, true, -1, "100.5\r\n", 110},
        {" \t ", false, false, -1, "", 100},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.source);
        testkit::InTempDir directory;
        JobSettings settings = Settings(c.suppressComments, c.eliminateBlanks);
        // -1 means no extra digit and must not be used as an index.
        if (c.onDigit >= 0) settings.conditionals[static_cast<std::size_t>(c.onDigit)] = true;
        PassRun run(directory, {{"MAIN.BAS", std::string(c.source) + "\r\n"}}, settings);
        EXPECT_EQ(run.output, c.written);
        // This is the number pass 2 ended with; had it gone on from pass 1 instead of starting
        // again, a written line would leave 120.
        EXPECT_EQ(run.job->state.currentLine, c.next);
    }
}

TEST(ClassifyLine, BlanksInsideBracketsArePartOfTheLabel) {
    testkit::InTempDir directory;
    // The label is stored as " LOOP " with both blanks, so [LOOP] does not match it. The unknown
    // reference becomes 65529, and the program gains the "65529 END" line for it to reach.
    PassRun run(directory, {{"MAIN.BAS", "[ LOOP ] X=1\r\nGOTO [LOOP]\r\n"}});
    EXPECT_EQ(run.output, "100 X=1\r\n110 GOTO 65529\r\n65529 END\r\n");
    EXPECT_EQ(LookupSymbol(run.job->symbols, " LOOP "), 100);
}

TEST(ClassifyLine, SecondEmptyLabelIsADuplicate) {
    testkit::InTempDir directory;
    // The duplicate is reported, yet the statement behind it is still written as 120. The 3 in the
    // number field counts source lines; it is not a program line number.
    PassRun run(directory, {{"MAIN.BAS", "[]\r\nX\r\n[] Y\r\n"}});
    EXPECT_EQ(run.output, "100 '[]\r\n110 X\r\n120 Y\r\n");
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    3"));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, "[]          "));
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Duplicate Symbol        "));
}

TEST(ClassifyLine, EmptyIncludeNameIsIgnored) {
    testkit::InTempDir directory;
    // Trimming leaves "%" alone, so the name to open is empty. Nothing is pushed and no number is
    // used, which is why B follows as 110.
    PassRun run(directory, {{"MAIN.BAS", "A\r\n%  \r\nB\r\n"}});
    EXPECT_EQ(run.output, "100 A\r\n110 B\r\n");
    EXPECT_THAT(run.screen(), FieldIs(errorNumberField, "    2"));
    EXPECT_THAT(run.screen(), FieldIs(errorNameField, std::string(12, ' ')));
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Include File Ignored    "));
}

// Starts on either side of the limit: 65519 + 10 is exactly 65529 and is allowed, while 65520 + 10
// would be 65530, so 65520 repeats. A start already above the limit is kept as it is, neither
// lowered nor advanced. Here the number field shows the program line number that could not move
// on, not a source line.
TEST(AdvanceLineNumber, NeverPasses65529) {
    struct Case {
        std::int32_t start;
        const char* written;
        const char* errorNumber;
    };
    const Case cases[] = {
        {65519, "65519 A\r\n65529 B\r\n65529 C\r\n", "65529"},
        {65520, "65520 A\r\n65520 B\r\n65520 C\r\n", "65520"},
        {70000, "70000 A\r\n70000 B\r\n70000 C\r\n", "70000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        testkit::InTempDir directory;
        JobSettings settings;
        settings.startingNumber = c.start;
        PassRun run(directory, {{"MAIN.BAS", "A\r\nB\r\nC\r\n"}}, settings);
        EXPECT_EQ(run.output, c.written);
        EXPECT_THAT(run.screen(), FieldIs(errorNumberField, c.errorNumber));
        EXPECT_THAT(run.screen(), FieldIs(errorNameField, std::string(12, ' ')));
        EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Number Exceeds65529     "));
    }
}

TEST(AdvanceLineNumber, LimitLeavesNoErrorBelowIt) {
    testkit::InTempDir directory;
    JobSettings settings;
    settings.startingNumber = 65519;
    PassRun run(directory, {{"MAIN.BAS", "A\r\nB\r\n"}}, settings);
    // The advance from 65519 to 65529 is allowed; the one after it is not.
    EXPECT_EQ(run.output, "65519 A\r\n65529 B\r\n");
    // The error comes from the advance after B, the last line, even though no further line needs a
    // number.
    EXPECT_THAT(run.screen(), FieldIs(errorMessageField, "Number Exceeds65529     "));
    EXPECT_EQ(run.job->state.currentLine, 65529);
}

TEST(ClassifyLine, ReadsLinesByTheirEnds) {
    const std::string longLine(300, 'X');
    // 4095 letters and the carriage return make 4096 bytes, so with a buffer of that size the line
    // feed arrives first in the next one. It must still count as part of the same line end.
    const std::string boundary = std::string(4095, 'A') + "\r\nB";
    struct Case {
        std::string source, written;
    };
    // CR, LF and CR LF each end a line, and byte 0x1A ends the file whatever follows it. Empty
    // lines use no number, so "A\r\r\nB" still gives 100 and 110. The literals are split after
    // \x1A because A, B and C are hexadecimal digits and would be taken into the escape. The last
    // row passes lengths, 3 and 9, since a string built from a plain literal would stop at the
    // zero byte.
    const Case cases[] = {
        {"A\rB\r\nC", "100 A\r\n110 B\r\n120 C\r\n"},
        {"A\nB\r\n", "100 A\r\n110 B\r\n"},
        {"A\n\rB", "100 A\r\n110 B\r\n"},  // line feed, then an empty line
        {"A\n\x1A"
         "B",
         "100 A\r\n"},
        {"A\r\nB\x1A"
         "C\r\nD",
         "100 A\r\n110 B\r\n"},
        {"\x1A"
         "A\r\n",
         ""},
        {"A\r\r\nB", "100 A\r\n110 B\r\n"},
        {longLine + "\r\nY", "100 " + std::string(255, 'X') + "\r\n110 Y\r\n"},
        // The line feed after a carriage return that ends a buffer.
        {boundary, "100 " + std::string(255, 'A') + "\r\n110 B\r\n"},
        {std::string("A\0B", 3), std::string("100 A\0B\r\n", 9)},
    };
    for (const Case& c : cases) {
        // Shortened, because the boundary row would put thousands of letters into the trace.
        SCOPED_TRACE(c.source.substr(0, 20));
        testkit::InTempDir directory;
        PassRun run(directory, {{"MAIN.BAS", c.source}});
        EXPECT_EQ(run.output, c.written);
    }
}

TEST(ClassifyLine, AnyLineEndGivesTheSameProgram) {
    const std::string lines[] = {"' line ends", "[A] X = 1", "%LIB.INC", "GOTO [A]", "", "= 1, 2"};
    const std::string library[] = {"Y", "", "Z"};
    // Puts the line end after every part, the last one included; the row without a final end has
    // to cut it off again.
    const auto join = [](const auto& parts, const std::string& end) {
        std::string text;
        for (const std::string& part : parts) text += part + end;
        return text;
    };
    // The empty lines in both files use no number: the include supplies 120 and 130, so GOTO lands
    // on 140 and refers back to [A] at 110.
    const std::string expected =
        "100 ' line ends\r\n110 X = 1\r\n120 Y\r\n130 Z\r\n140 GOTO 110\r\n"
        "150 DATA 1, 2\r\n";
    struct Case {
        const char* what;
        std::string main, library;
    };
    // The mixed row changes line ends within one file and closes with a lone CR; the include
    // likewise holds both CR LF and a bare LF.
    const Case cases[] = {
        {"CR LF", join(lines, "\r\n"), join(library, "\r\n")},
        {"CR", join(lines, "\r"), join(library, "\r")},
        {"LF", join(lines, "\n"), join(library, "\n")},
        {"LF, no end on the last lines", join(lines, "\n").substr(0, join(lines, "\n").size() - 1),
         "Y\n\nZ"},
        {"CR LF with an LF include", join(lines, "\r\n"), join(library, "\n")},
        {"LF lines in a CR LF file", "' line ends\r\n[A] X = 1\n%LIB.INC\r\nGOTO [A]\n\r\n= 1, 2\r",
         "Y\r\n\nZ\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::InTempDir directory;
        PassRun run(directory, {{"MAIN.BAS", c.main}, {"LIB.INC", c.library}});
        EXPECT_EQ(run.output, expected);
    }
}

TEST(ClassifyLine, BothPassesNumberAlike) {
    testkit::InTempDir directory;
    // GOTO [C] refers ahead, so its 150 is right only if pass 1 counted just as pass 2 does. The
    // lines between are those likely to upset the count: a suppressed comment, an empty "=", an
    // unchosen variant that becomes a suppressed comment, and a missing include use no number,
    // while the lone label [A] takes 110.
    PassRun run(directory,
                {{"MAIN.BAS",
                  "GOTO [C]\r\n'x\r\n=\r\n[A]\r\n= 1\r\n!REM\r\n2 skipped\r\n[B] X\r\n"
                  "%NONE.BAS\r\n[C] Y\r\nGOTO [A]:GOTO [B]\r\n"}},
                Settings(true, false));
    EXPECT_EQ(run.output,
              "100 GOTO 150\r\n110 '\r\n120 DATA 1\r\n130 REM\r\n140 X\r\n150 Y\r\n"
              "160 GOTO 110:GOTO 140\r\n");
}

}  // namespace
}  // namespace numberer
