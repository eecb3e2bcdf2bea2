/*
 * Checks the way from a line-numbered program to its label form at three levels: finding line
 * numbers inside one statement, telling tokenised bytes from text, and converting whole programs.
 * Marked turns the references found into a bracketed copy of the statement, so that one string
 * comparison covers their offsets, lengths and order. The ToLabelForm tests pass programs as
 * strings and compare the resulting text, the messages or the counters. Tables of cases drive the
 * larger tests, so a new case needs only a row.
 */
#include "numberer/labels/labels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace numberer {
namespace {

// The text with every line reference it finds in angle brackets.
std::string Marked(std::string_view text) {
    std::string marked;
    // The end of the last reference copied. References have to come in ascending order without
    // overlap: the subtraction below is unsigned, so a step back would wrap to a huge count,
    // append the rest of the text too early and fail the comparison.
    std::size_t copied = 0;
    for (const LineReference& reference : FindLineReferences(text)) {
        marked.append(text.substr(copied, reference.offset - copied));
        marked += "<" + std::string(text.substr(reference.offset, reference.length)) + ">";
        // The brackets show only where the digits are, so the value is checked here. Going through
        // stoll drops leading zeros: digits 007 have to give the number 7.
        EXPECT_EQ(std::to_string(reference.number),
                  std::to_string(
                      std::stoll(std::string(text.substr(reference.offset, reference.length)))));
        copied = reference.offset + reference.length;
    }
    // The tail after the last reference. With no reference at all, copied is still 0 and the text
    // comes back unchanged.
    marked.append(text.substr(copied));
    return marked;
}

// Zero depends on its place: in ON X GOTO 0, 10 it is marked like any other item, but after ON
// ERROR GOTO, RESUME or a comparison with ERL it is not. An empty list item gives no reference, so
// 10,20,,30 yields three. ERL counts only when compared, from either side: 160 = ERL is marked,
// 150 + ERL is not.
TEST(FindLineReferences, TheFormsThatNameALine) {
    // Each pair holds the statement and its marked copy. Rows whose two halves are equal demand
    // that nothing is found, which guards against reading too much, as in GOTOX = 5 or GOTO 10.5.
    const std::pair<const char*, const char*> cases[] = {
        {"GOTO 100", "GOTO <100>"},
        {"GOSUB 200: RETURN", "GOSUB <200>: RETURN"},
        {"goto100:gosub200", "goto<100>:gosub<200>"},
        {"GO TO 10: GO SUB 20", "GO TO <10>: GO SUB <20>"},
        {"IF A THEN 100 ELSE 200", "IF A THEN <100> ELSE <200>"},
        {"IF A THEN GOTO 100 ELSE GOSUB 200", "IF A THEN GOTO <100> ELSE GOSUB <200>"},
        {"IFX>1THEN200ELSE300", "IFX>1THEN<200>ELSE<300>"},
        {"IF X=1 THEN PRINT 5 ELSE 30", "IF X=1 THEN PRINT 5 ELSE <30>"},
        {"ON X GOTO 10,20,,30", "ON X GOTO <10>,<20>,,<30>"},
        {"ON X GOSUB 10 , 20 ,30: PRINT 40", "ON X GOSUB <10> , <20> ,<30>: PRINT 40"},
        {"ON ERROR GOTO 1000", "ON ERROR GOTO <1000>"},
        {"ON ERROR GOTO 0", "ON ERROR GOTO 0"},
        {"on error goto 0: ON X GOTO 0, 10", "on error goto 0: ON X GOTO <0>, <10>"},
        {"ON KEY(1) GOSUB 500: ON TIMER(5) GOSUB 0", "ON KEY(1) GOSUB <500>: ON TIMER(5) GOSUB 0"},
        {"RESTORE 500: RESTORE", "RESTORE <500>: RESTORE"},
        {"RESUME NEXT", "RESUME NEXT"},
        {"RESUME: RESUME 0: RESUME 70", "RESUME: RESUME 0: RESUME <70>"},
        {"RETURN 45", "RETURN <45>"},
        {"RUN 100: RUN \"MENU\"", "RUN <100>: RUN \"MENU\""},
        {"IF ERL=150 THEN RESUME NEXT", "IF ERL=<150> THEN RESUME NEXT"},
        {"IF ERL <> 150 AND 160 = ERL OR ERL>=170",
         "IF ERL <> <150> AND <160> = ERL OR ERL>=<170>"},
        {"IF ERL = 0 THEN 10", "IF ERL = 0 THEN <10>"},
        {"X = 150 + ERL", "X = 150 + ERL"},
        // Never inside strings, DATA, or after REM and the apostrophe.
        {"PRINT \"GOTO 100\": GOTO 20", "PRINT \"GOTO 100\": GOTO <20>"},
        {"REM GOTO 100", "REM GOTO 100"},
        {"X=1: REM GOTO 100", "X=1: REM GOTO 100"},
        {"GOSUB 10 ' GOTO 100", "GOSUB <10> ' GOTO 100"},
        {"DATA GOTO 10, \"A:B\", THEN 5: GOTO 30", "DATA GOTO 10, \"A:B\", THEN 5: GOTO <30>"},
        {"PRINT \"unclosed: GOTO 5", "PRINT \"unclosed: GOTO 5"},
        // Names that start like keywords, numbers that are no lines.
        {"GOTOX = 5: RUNNER = 10: THENCE = 2", "GOTOX = 5: RUNNER = 10: THENCE = 2"},
        {"REMAIN = 3: GOTO 40", "REMAIN = 3: GOTO <40>"},
        {"ONE = 1: ON ONE GOTO 50", "ONE = 1: ON ONE GOTO <50>"},
        {"X = 100: Y = &H10: Z = 1E5", "X = 100: Y = &H10: Z = 1E5"},
        {"IF X THEN 10ELSE 20", "IF X THEN <10>ELSE <20>"},
        {"GOTO 10.5", "GOTO 10.5"},
    };
    for (const auto& [text, marked] : cases) EXPECT_EQ(Marked(text), marked) << text;
}

TEST(IsTokenisedProgram, TheFirstByteTells) {
    EXPECT_TRUE(IsTokenisedProgram(std::string("\xFF\x10\x12", 3)));
    EXPECT_TRUE(IsTokenisedProgram(std::string("\xFE\x10\x12", 3)));
    EXPECT_FALSE(IsTokenisedProgram("10 PRINT\r\n"));
    // Empty input has no first byte to look at and has to count as text.
    EXPECT_FALSE(IsTokenisedProgram(""));
}

// A leading ! marks a verbatim line, so a statement that itself starts with ! comes out with two.
// Behind a label on the same line, =X or 2 X needs no mark. Where a line needs both, as REM [menu]
// does when something jumps to it, the label gets a line of its own and the verbatim line follows.
TEST(ToLabelForm, LinesAndTheirForms) {
    struct Case {
        const char* what;
        std::string program;
        // Always CR LF, even where the program has LF alone. Extra blanks after REM or at the ends
        // of DATA items may stay beside a label with a warning, but blanks inside an item, as in A
        // B, force the verbatim form.
        std::string form;
        std::vector<std::string> warnings;
    };
    // In the loading case 30, 10, 20, 20, 25, 25 leaves 10, the second 20 and 30, since the last
    // 25 stands alone and removes its line. In the case of lines without a number, the literal is
    // split after \x1A because a hex escape takes all hex digits that follow, and the 30 would
    // join it.
    const Case cases[] = {
        {"targets get labels, the rest loses its number",
         "10 PRINT 1\r\n20 GOTO 10\r\n30 END\r\n",
         "[L10] PRINT 1\r\nGOTO [L10]\r\nEND\r\n",
         {}},
        {"Linux line ends, blanks after the number",
         "10   X = 1\n20\tIF X THEN 10\n",
         "[L10] X = 1\r\nIF X THEN [L10]\r\n",
         {}},
        {"a missing line is kept as its number",
         "10 GOSUB 99\r\n20 ON X GOTO 10,,77\r\n",
         "[L10] GOSUB 99\r\nON X GOTO [L10],,77\r\n",
         {"P.BAS:1: warning: no line 99", "P.BAS:2: warning: no line 77"}},
        {"a number inside a string and after REM is left alone",
         "10 PRINT \"GOTO 20\": REM GOTO 20\r\n20 END\r\n",
         "PRINT \"GOTO 20\": REM GOTO 20\r\nEND\r\n",
         {}},
        {"comments are written as they are",
         "10 ' see [note]  here\r\n20 GOTO 10\r\n",
         "[L10] ' see [note]  here\r\nGOTO [L10]\r\n",
         {}},
        {"line forms that need the verbatim form",
         "10 =X\r\n20 !X\r\n30 %LIB\r\n40 [A] X\r\n50 2 X\r\n60 REM  two  blanks\r\n70 DATA A  "
         "B\r\n",
         "!=X\r\n!!X\r\n!%LIB\r\n![A] X\r\n!2 X\r\n!REM  two  blanks\r\n!DATA A  B\r\n",
         {}},
        {"behind a label any first character is a statement",
         "10 =X\r\n20 2 X\r\n30 GOTO 10: GOTO 20\r\n",
         "[L10] =X\r\n[L20] 2 X\r\nGOTO [L10]: GOTO [L20]\r\n",
         {}},
        {"a line that needs the verbatim form and a label",
         "10 REM [menu]\r\n20 GOSUB 10\r\n",
         "[L10]\r\n!REM [menu]\r\nGOSUB [L10]\r\n",
         {"P.BAS:1: warning: the label of line 10 stands on a line of its own before it"}},
        {"runs of blanks after REM in a line with a label",
         "10 REM  two  blanks\r\n20 GOTO 10\r\n",
         "[L10] REM  two  blanks\r\nGOTO [L10]\r\n",
         {"P.BAS:1: warning: blanks after REM or between DATA items will run together"}},
        {"runs of blanks at the ends of DATA items in a line with a label",
         "10 DATA  A ,  B\r\n20 RESTORE 10\r\n",
         "[L10] DATA  A ,  B\r\nRESTORE [L10]\r\n",
         {"P.BAS:1: warning: blanks after REM or between DATA items will run together"}},
        {"runs of blanks inside a DATA item that needs a label",
         "10 DATA A  B, \"C  D\"\r\n20 RESTORE 10\r\n",
         "[L10]\r\n!DATA A  B, \"C  D\"\r\nRESTORE [L10]\r\n",
         {"P.BAS:1: warning: the label of line 10 stands on a line of its own before it"}},
        {"as the interpreter loads it: in order, the later line kept, a number alone removing its "
         "line",
         "30 PRINT 3\r\n10 PRINT 1\r\n20 PRINT 2\r\n20 PRINT 22\r\n25 PRINT 25\r\n25\r\n",
         "PRINT 1\r\nPRINT 22\r\nPRINT 3\r\n",
         {"P.BAS:2: warning: line 10 after line 30: the lines are put in the order of their "
          "numbers",
          "P.BAS:4: warning: line 20 again: it replaces the one before",
          "P.BAS:6: warning: the number 25 alone removes its line"}},
        {"lines without a number stay as comments",
         "REM header\r\n10 PRINT 1\r\nstray text\r\n\r\n20 END\x1A"
         "30 junk",
         "'REM header\r\nPRINT 1\r\n'stray text\r\nEND\r\n",
         {"P.BAS:1: warning: no line number: kept as a comment",
          "P.BAS:3: warning: no line number: kept as a comment"}},
        {"a TAB in a comment, quoted or not, and at the ends of DATA items",
         "10 PRINT 1 '\tx\r\n20 REM\ty \"\tz\"\r\n30 DATA\tA\t,B\r\n",
         "PRINT 1 ' x\r\nREM y \" z\"\r\nDATA A ,B\r\n",
         {"P.BAS:1: warning: a TAB in a comment or between DATA items becomes a blank",
          "P.BAS:2: warning: a TAB in a comment or between DATA items becomes a blank",
          "P.BAS:3: warning: a TAB in a comment or between DATA items becomes a blank"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelForm form = ToLabelForm(c.program, "P.BAS");
        EXPECT_EQ(form.text, c.form);
        EXPECT_EQ(form.messages, c.warnings);
    }
}

// More labels than the symbol table of old held: no limit, no warning.
TEST(ToLabelForm, AnyNumberOfLabels) {
    std::string program;
    // Each line jumps to itself, so all 1000 numbers are referred to and each needs a label: 7
    // GOTO 7 has both a label and a reference to it.
    for (int line = 1; line <= 1000; ++line)
        program += std::to_string(line) + " GOTO " + std::to_string(line) + "\n";
    const LabelForm form = ToLabelForm(program, "P.BAS");
    EXPECT_EQ(form.labels, 1000);
    EXPECT_EQ(form.errors, 0);
    EXPECT_EQ(form.messages, std::vector<std::string>{});
}

// What numbering could not take back whole is an error, at its line, among
// the warnings in the order of the lines.
TEST(ToLabelForm, WhatNumberingCannotTakeBack) {
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a line the labels make longer than a line can be",
         "10 PRINT \"" + std::string(235, 'X') + "\": GOTO 10\n",
         {"P.BAS:1: error: longer than 255 characters in the label form: numbering would cut "
          "it"}},
        {"a verbatim line longer than a line can be",
         "10 REM  " + std::string(250, 'X') + "\n",
         {"P.BAS:1: error: longer than 255 characters in the label form: numbering would cut "
          "it"}},
        {"a bracket in a line with references",
         "10 GOTO 10: REM [x]\r\n20 X = 1 ' [y] GOTO 10\r\n",
         {"P.BAS:1: error: a bracket outside strings in a line with references: numbering would "
          "read it as a label"}},
        {"runs of blanks inside a DATA item in a line with references",
         "10 DATA A  B: GOTO 10\r\n",
         {"P.BAS:1: error: blanks inside a DATA item in a line with references: numbering would "
          "run them together"}},
        {"TABs in strings and inside DATA items, among warnings",
         "10 PRINT \"A\tB\"\r\n20 GOTO 99\r\n30 DATA 1, A\tB\r\n40 REM\tx\r\n",
         {"P.BAS:1: error: a TAB in a string or inside a DATA item: numbering would make it a "
          "blank",
          "P.BAS:2: warning: no line 99",
          "P.BAS:3: error: a TAB in a string or inside a DATA item: numbering would make it a "
          "blank",
          "P.BAS:4: warning: a TAB in a comment or between DATA items becomes a blank"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LabelForm form = ToLabelForm(c.program, "P.BAS");
        EXPECT_EQ(form.messages, c.messages);
        // The counter has to agree with the list: the TAB case expects four messages, two of them
        // errors. The text is not compared, as a form with errors is not one to keep.
        EXPECT_EQ(form.errors,
                  std::count_if(c.messages.begin(), c.messages.end(), [](const std::string& m) {
                      return m.find(": error: ") != std::string::npos;
                  }));
    }
    // A line without a number, kept as a comment, is no line of the program.
    const LabelForm stray = ToLabelForm("10 END\n" + std::string(260, 'X') + "\n", "P.BAS");
    // The 260 characters are over the limit, yet only a comment would be cut, so this is a warning
    // and the error count stays 0.
    EXPECT_EQ(stray.errors, 0);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(stray.messages,
              (std::vector<std::string>{
                  "P.BAS:2: warning: no line number: kept as a comment",
                  "P.BAS:2: warning: longer than 255 characters: numbering cuts it"}));
}

}  // namespace
}  // namespace numberer
