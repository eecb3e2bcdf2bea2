// The way back: line-numbered programs turned into the label form and
// numbered again, run by a real BASIC interpreter before and after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/numberer_command_run.hpp"
#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using numberer_testing::RunCommand;
using testkit::readFile;
using testkit::writeFile;

// Turns numbered BASIC programs into the label form with --labels and numbers them again, to show
// that the way there and back loses nothing. The tests put their input into a scratch Directory
// and run the command in it with relative names, so a label form is read back from there as the
// input of the next run. Sameness is judged in two ways: by the text of the files, and by what the
// interpreter prints for the program before and after. The generated programs are the same in
// every run, so the counts expected of them can be fixed. Without the interpreter only the
// comparison by printing is skipped.
const char* const interpreter = "/usr/bin/pcbasic";

using numberer_testing::Directory;

// What the interpreter prints running the program.
std::string Interpret(const Directory& directory, const std::string& program) {
    // The output name keeps the extension, P.BAS.out beside BACK.BAS.out, so runs of several
    // programs in one directory do not overwrite each other.
    const std::string result = directory / (program + ".out");
    // The cd makes the relative names work. The program name stands unquoted in the command, so it
    // must hold no blanks or shell characters. Input from /dev/null keeps a program from waiting
    // for keys, and timeout ends one that loops for ever, with a status that is not 0.
    const std::string command = "cd '" + directory.path + "' && timeout 60 " + interpreter + " " +
                                program + " --interface=none --quit --output=" + program +
                                ".out </dev/null >/dev/null 2>&1";
    // A failed run is noted with the program's text, but the function goes on, as it has a string
    // to return; the caller then compares whatever was printed.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(directory / program);
    return readFile(result);
}

// The lines of a program, CR LF or LF, with one blank after each number.
std::vector<std::string> Normalised(const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream in(program);
    for (std::string line; std::getline(in, line);) {
        // getline takes off only the LF, so the CR of a DOS line end is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // For "10   PRINT" digits is 2 and text is 5, which gives "10 PRINT". A line of digits
        // only leaves both at npos: substr then takes the whole line, and the test below puts an
        // empty text after the blank.
        const std::size_t digits = line.find_first_not_of("0123456789");
        const std::size_t text = line.find_first_not_of(' ', digits);
        lines.push_back(line.substr(0, digits) + " " +
                        (text == std::string::npos ? "" : line.substr(text)));
    }
    return lines;
}

// A menu read from DATA, with ON ... GOSUB to its entries; numbered from 10
// in steps of 10.
const char* const menuProgram =
    "10 REM CASH BOOK WITH A MENU\n"
    "20 DIM ITEM$(10), PRICE(10)\n"
    "30 COUNT = 0\n"
    "40 READ CHOICE\n"
    "50 IF CHOICE = 0 THEN 160\n"
    "60 PRINT \"CHOICE\"; CHOICE\n"
    "70 IF CHOICE < 1 OR CHOICE > 4 THEN GOSUB 400: GOTO 40\n"
    "80 ON CHOICE GOSUB 180, 240, 300, 370\n"
    "90 GOTO 40\n"
    "100 REM THE CHOICES AND ITEMS COME FROM DATA\n"
    "110 DATA 1, \"BREAD\", 2.5, 1, \"MILK\", 1.2, 2, 3, 7\n"
    "120 DATA 1, \"TEA\", 3.75, 2, 4, 3, 0\n"
    "130 REM NOTHING JUMPS HERE: GOTO 140\n"
    "140 PRINT \"NOT REACHED\"\n"
    "150 END\n"
    "160 PRINT \"BYE\"\n"
    "170 END\n"
    "180 REM ADD AN ITEM\n"
    "190 IF COUNT = 10 THEN PRINT \"FULL\": RETURN\n"
    "200 COUNT = COUNT + 1\n"
    "210 READ ITEM$(COUNT), PRICE(COUNT)\n"
    "220 PRINT \"ADDED \"; ITEM$(COUNT)\n"
    "230 RETURN\n"
    "240 REM LIST THE ITEMS\n"
    "250 IF COUNT = 0 THEN PRINT \"EMPTY\": RETURN\n"
    "260 FOR I = 1 TO COUNT\n"
    "270 PRINT I; ITEM$(I); PRICE(I)\n"
    "280 NEXT I\n"
    "290 RETURN\n"
    "300 REM THE TOTAL\n"
    "310 T = 0\n"
    "320 FOR I = 1 TO COUNT: T = T + PRICE(I): NEXT I\n"
    "330 PRINT \"TOTAL\"; T\n"
    "340 IF T > 5 THEN PRINT \"EXPENSIVE\" ELSE PRINT \"CHEAP\"\n"
    "350 RETURN\n"
    "360 REM NO LONGER USED\n"
    "370 REM CLEAR\n"
    "380 COUNT = 0: PRINT \"CLEARED\"\n"
    "390 RETURN\n"
    "400 PRINT \"NO SUCH CHOICE\"\n"
    "410 RETURN\n";

// A game loop on a seeded generator, three games of a dice race; numbered
// from 1000 in steps of 5, with DOS line ends.
const char* const gameProgram =
    "1000 REM DICE RACE TO 40, THREE GAMES\r\n"
    "1005 RANDOMIZE 1234\r\n"
    "1010 FOR GAME = 1 TO 3\r\n"
    "1015 P1 = 0: P2 = 0: TURN = 0: BONUS = 0\r\n"
    "1020 TURN = TURN + 1\r\n"
    "1025 GOSUB 1110: P1 = P1 + D: IF D = 6 THEN GOSUB 1130\r\n"
    "1030 GOSUB 1110\r\n"
    "1035 P2 = P2 + D\r\n"
    "1040 PRINT USING \"GAME # TURN ## : ### ###\"; GAME; TURN; P1; P2\r\n"
    "1045 IF P1 >= 40 OR P2 >= 40 THEN 1060\r\n"
    "1050 IF TURN < 100 THEN 1020\r\n"
    "1055 PRINT \"NO WINNER\": GOTO 1085\r\n"
    "1060 IF P1 > P2 THEN PRINT \"PLAYER 1 WINS\": GOTO 1085\r\n"
    "1065 IF P2 > P1 THEN 1080\r\n"
    "1070 PRINT \"A DRAW\"\r\n"
    "1075 GOTO 1085\r\n"
    "1080 PRINT \"PLAYER 2 WINS\"\r\n"
    "1085 PRINT \"BONUSES\"; BONUS\r\n"
    "1090 WINS = WINS - (P1 > P2)\r\n"
    "1095 NEXT GAME\r\n"
    "1100 PRINT \"PLAYER 1 WON\"; WINS: END\r\n"
    "1105 REM ROLL A DIE (NOTHING JUMPS TO 1105)\r\n"
    "1110 D = INT(RND * 6) + 1\r\n"
    "1115 RETURN\r\n"
    "1120 REM A SIX GIVES PLAYER 1 A BONUS\r\n"
    "1125 ' THE BONUS ROUTINE FOLLOWS\r\n"
    "1130 BONUS = BONUS + 1: P1 = P1 + 1\r\n"
    "1135 RETURN\r\n";

// Errors trapped with ON ERROR GOTO, handled by ERL, left by RESUME in its
// forms; numbered as people numbered, the handler at 1000.
const char* const trapProgram =
    "10 REM ERROR TRAPS\n"
    "20 ON ERROR GOTO 1000\n"
    "30 DIM A(5)\n"
    "40 FOR I = 1 TO 7\n"
    "50 A(I) = I * I\n"
    "60 PRINT \"A(\"; I; \")=\"; A(I)\n"
    "70 NEXT I\n"
    "80 PRINT \"DIVIDE\"\n"
    "90 X = 0\n"
    "100 Y = 10 / X\n"
    "110 PRINT \"Y=\"; Y\n"
    "115 OPEN \"I\", #1, \"NOFILE.TXT\"\n"
    "120 PRINT \"AFTER OPEN\"\n"
    "125 RESTORE 500: READ W$: PRINT W$\n"
    "130 ERROR 200\n"
    "140 on error goto 0\n"
    "150 PRINT \"DONE\"\n"
    "160 END\n"
    "500 DATA \"RESTORED\"\n"
    "510 DATA \"NOT READ\"\n"
    "1000 REM THE HANDLER\n"
    "1010 PRINT \"ERROR\"; ERR\n"
    "1020 IF ERL = 50 THEN PRINT \"SUBSCRIPT\": RESUME 70\n"
    "1030 if erl = 100 then x = 2: resume\n"
    "1040 IF 115 = ERL THEN RESUME NEXT\n"
    "1050 IF ERL <> 130 THEN PRINT \"UNEXPECTED\": GOTO 1070\n"
    "1060 RESUME 140\n"
    "1070 RESUME NEXT\n";

// A walk over many blocks that jump to each other by ON ... GOTO, with as
// many jump targets as blocks; numbered from 10 in steps of 10. What it
// prints depends on the blocks' order, not on their numbers.
std::string WalkProgram(int blocks) {
    // Line n of the program is numbered 10 * n, so the numbers match the start 10 and step 10 that
    // the test numbers it back with.
    const auto number = [](int line) { return std::to_string(10 * line); };
    const int first = 5;  // the line of block 1
    // The modulo wraps numbers past the last block to the front: of 151 blocks, block 152 is block
    // 1 again, at 50.
    const auto block = [&](int i) { return number(first + (i - 1) % blocks); };
    // The walk is a single GOSUB and the blocks move on by GOTO alone, so the one RETURN, taken
    // once C has reached 400, comes back here to print the sum and the steps.
    std::string program = number(1) + " REM A WALK OVER " + std::to_string(blocks) + " BLOCKS\r\n" +
                          number(2) + " S = 0: C = 0\r\n" + number(3) + " GOSUB " + block(1) +
                          ": PRINT: PRINT \"SUM\"; S; \"STEPS\"; C\r\n" + number(4) + " END\r\n";
    // Block 1 sets S to 1, and 1 MOD 3 + 1 is 2, so it jumps to its second target, block 10 at
    // 140. There S becomes 17 and the third target is taken, block 135 at 1390. The selector is
    // between 1 and 3, so ON never falls through to the next line. The first targets, i + 1, name
    // every block once, which makes each one a jump target.
    for (int i = 1; i <= blocks; ++i)
        program += block(i) + " IF C >= 400 THEN RETURN ELSE C = C + 1: S = (S * 7 + " +
                   std::to_string(i) + ") MOD 1000: PRINT S;: ON S MOD 3 + 1 GOTO " + block(i + 1) +
                   ", " + block(i * 7 + 3) + ", " + block(i * 13 + 5) + "\r\n";
    return program;
}

// The printed text of the first run is the measure: the program numbered back from its label form
// must print the same, with its old numbers and with quite different ones.
TEST(NumbererLabels, RoundTripsRunAsTheProgramsDid) {
    if (!std::filesystem::exists(interpreter))
        GTEST_SKIP() << "no BASIC interpreter at " << interpreter;
    struct Case {
        const char* what;
        const char* program;
        const char* start;  // the numbers the program uses, when uniform
        const char* step;
    };
    // The table below keeps only a pointer into this string, so it has to live as long as the
    // cases.
    const std::string walkProgram = WalkProgram(151);
    const Case cases[] = {
        {"a menu with GOSUBs", menuProgram, "10", "10"},
        {"a game loop", gameProgram, "1000", "5"},
        {"error traps", trapProgram, nullptr, nullptr},
        {"more jump targets than the symbol table of old held", walkProgram.c_str(), "10", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory directory;
        writeFile(directory / "P.BAS", c.program);
        const std::string printed = Interpret(directory, "P.BAS");
        // Without this, an interpreter that printed nothing, or next to nothing, would let the
        // comparisons below pass on empty texts.
        ASSERT_GT(printed.size(), 100u);

        const auto labels = RunCommand({"--labels", "P.BAS"}, {.directory = directory.path});
        ASSERT_EQ(labels.status, 0) << labels.err;
        EXPECT_EQ(labels.err, "");
        // No output was named, so the label form of P.BAS is P.src.
        const std::string labelForm = readFile(directory / "P.src");
        EXPECT_THAT(labelForm, ::testing::HasSubstr("[L"));

        // The error traps are numbered unevenly, with 115 after 110 and 1000 after 510, so no
        // start and step could bring their numbers back; they are compared by running only.
        if (c.start) {
            // With the numbers it used, the program comes back.
            const auto back =
                RunCommand({"--start", c.start, "--step", c.step, "-o", "BACK.BAS", "P.src"},
                           {.directory = directory.path});
            ASSERT_EQ(back.status, 0) << back.err;
            // The programs differ in their line ends and only the numbers and texts matter here,
            // so both sides are normalised first.
            EXPECT_EQ(Normalised(readFile(directory / "BACK.BAS")), Normalised(c.program))
                << labelForm;
            EXPECT_EQ(Interpret(directory, "BACK.BAS"), printed) << labelForm;
        }
        // With any other numbers it runs alike.
        const auto other = RunCommand({"--start", "7", "--step", "3", "-o", "OTHER.BAS", "P.src"},
                                      {.directory = directory.path});
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(Interpret(directory, "OTHER.BAS"), printed) << readFile(directory / "OTHER.BAS");
    }
}

// A program of 3 000 lines numbered from 10 in steps of 10, with 1 000 jump
// targets and 5 000 references to them of every kind.
std::string ManyReferencesProgram() {
    constexpr int lines = 3000, targets = 1000, references = 5000;
    // A fixed seed, so the program does not change from run to run.
    std::mt19937 random(24);
    const auto number = [](int line) { return std::to_string(10 * (line + 1)); };
    // Every third line is a target; each is named once, then at random.
    std::vector<int> named;
    for (int t = 0; t < targets; ++t) named.push_back(3 * t);
    while (named.size() < references) named.push_back(3 * static_cast<int>(random() % targets));
    // Mixes the targets named once with the random ones. The counts the test expects do not depend
    // on the order.
    std::shuffle(named.begin(), named.end(), random);
    std::vector<std::vector<int>> perLine(lines);
    for (const int target : named) perLine[random() % lines].push_back(target);
    std::string program;
    for (int line = 0; line < lines; ++line) {
        std::string text = "X = X + " + std::to_string(line);
        std::vector<int>& to = perLine[line];
        for (std::size_t k = 0; k < to.size();) {
            switch ((line + k) % 5) {
            case 0: text += ": GOTO " + number(to[k++]); break;
            case 1: text += ": GOSUB " + number(to[k++]); break;
            case 2: text += ": IF X > 5 THEN " + number(to[k++]); break;
            case 3: text += ": RESTORE " + number(to[k++]); break;
            default:
                text += ": ON X GOTO " + number(to[k++]);
                // ON takes up to three targets, fewer when the line has no more left.
                for (int more = 0; more < 2 && k < to.size(); ++more) text += "," + number(to[k++]);
                break;
            }
        }
        program += number(line) + " " + text + "\r\n";
    }
    return program;
}

// Here the text is compared byte for byte. That works because the generator writes what numbering
// writes: one blank after the number and CR LF at the end of each line.
TEST(NumbererLabels, ManyLabelsComeBackWholeBothWays) {
    const std::string program = ManyReferencesProgram();
    Directory directory;
    writeFile(directory / "P.BAS", program);
    const auto labels = RunCommand({"--labels", "P.BAS"}, {.directory = directory.path});
    ASSERT_EQ(labels.status, 0) << labels.err;
    EXPECT_EQ(labels.err, "");
    const std::string labelForm = readFile(directory / "P.src");
    std::size_t references = 0, defined = 0;
    // A label at the start of a line defines it, one further on refers to it. The test for 0 has
    // to come first, as there is no character before the first one. The step by one moves the
    // search past the match just counted.
    for (std::size_t at = 0; (at = labelForm.find("[L", at)) != std::string::npos; ++at)
        ++(at == 0 || labelForm[at - 1] == '\n' ? defined : references);
    EXPECT_EQ(defined, 1000u);
    EXPECT_EQ(references, 5000u);

    const auto back = RunCommand({"--start", "10", "--step", "10", "-o", "BACK.BAS", "P.src"},
                                 {.directory = directory.path});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    // Compared inside EXPECT_TRUE, so a mismatch reports false and does not print two programs of
    // 3000 lines.
    EXPECT_TRUE(readFile(directory / "BACK.BAS") == program);

    // The same label form once more, now through the dialogue with typed answers, which must write
    // the same file as the command line.
    const auto dialogue = testkit::runProcess(
        NUMBERER_PROGRAM,
        {.keys =
             testkit::NumbererAnswers{
                 .input = "P.src", .output = "DIALOGUE.BAS", .start = "10", .step = "10"}
                 .script(),
         .directory = directory.path,
         .env = {},
         .snapshots = true});
    ASSERT_EQ(dialogue.status, 0) << dialogue.err;
    EXPECT_EQ(dialogue.err, "");
    EXPECT_TRUE(readFile(directory / "DIALOGUE.BAS") == program);
    // The last screen counts the labels.
    EXPECT_THAT(testkit::lastScreen(dialogue.screens), testkit::CellsAre(2, 34, 5, " 1000"));
}

// What --labels only warns of, numbering takes without a message: a TAB it
// keeps would be one more (after REM numbering reads quotes as strings).
TEST(NumbererLabels, WarnedLabelFormsNumberSilently) {
    struct Case {
        const char* what;
        const char* program;
        const char* warnings;  // of --labels
        const char* form;
    };
    // The numbers are 10 and 20 throughout, so that numbering from 10 in steps of 10 gives the
    // same ones back. Only a line that is jumped to gets a label; the others just lose their
    // number.
    const Case cases[] = {
        // Found by the fuzz target numberer_labels.
        {"a TAB after a quote in REM", "10 REM \"\tX\r\n",
         "P.BAS:1: warning: a TAB in a comment or between DATA items becomes a blank\n",
         "REM \" X\r\n"},
        {"a TAB after a quote in REM, in a line with a label", "10 REM \"\tX\r\n20 GOTO 10\r\n",
         "P.BAS:1: warning: a TAB in a comment or between DATA items becomes a blank\n",
         "[L10] REM \" X\r\nGOTO [L10]\r\n"},
        {"a TAB in a comment and between DATA items", "10 PRINT 1 '\tx\r\n20 DATA\tA\t,B\r\n",
         "P.BAS:1: warning: a TAB in a comment or between DATA items becomes a blank\n"
         "P.BAS:2: warning: a TAB in a comment or between DATA items becomes a blank\n",
         "PRINT 1 ' x\r\nDATA A ,B\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory directory;
        writeFile(directory / "P.BAS", c.program);
        const auto labels = RunCommand({"--labels", "P.BAS"}, {.directory = directory.path});
        // A warning makes the status 1 although the label form is written, so the test goes on to
        // read it and number it.
        EXPECT_EQ(labels.status, 1);
        EXPECT_EQ(labels.err, c.warnings);
        EXPECT_EQ(readFile(directory / "P.src"), c.form);
        const auto back = RunCommand({"--start", "10", "--step", "10", "-o", "BACK.BAS", "P.src"},
                                     {.directory = directory.path});
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.err, "");
        // The program again, with blanks for its TABs.
        std::string blanks = c.program;
        // The conversion has already made the TABs blanks, so the numbered program can match the
        // original only with this change.
        std::replace(blanks.begin(), blanks.end(), '\t', ' ');
        EXPECT_EQ(readFile(directory / "BACK.BAS"), blanks);
    }
}

// Every case gets a fresh directory with the same files, so none sees what another wrote.
TEST(NumbererLabels, CommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        // 0 is a run without messages, 1 one with warnings or errors about the program text, 2 a
        // refused command line or output name, and 3 an input that cannot be used. Status 1 alone
        // does not tell whether a file was written: missing.bas has its label form, tabbed.bas has
        // none.
        int status;
        const char* error;
        const char* written;  // the file that must exist afterwards, or ""
    };
    const Case cases[] = {
        {{"--labels", "p.bas"}, 0, "", "p.src"},
        {{"--labels", "-o", "x/../q.txt", "p.bas"}, 0, "", "q.txt"},
        {{"--labels", "missing.bas"}, 1, "missing.bas:1: warning: no line 99\n", "missing.src"},
        {{"--labels", "saved.bas"},
         3,
         "numberer: saved.bas is a tokenised program: save it as text (SAVE \"saved.bas\",A) and "
         "try again\n",
         ""},
        {{"--labels", "--start", "10", "p.bas"},
         2,
         "numberer: --labels takes no numbering options, only -o\n",
         ""},
        {{"--labels", "-o", "P.BAS", "p.bas"},
         2,
         "numberer: the output P.BAS is the input file\n",
         ""},
        {{"--labels", "p.src"}, 2, "numberer: the output p.src is the input file\n", ""},
        {{"--labels", "none.bas"},
         3,
         "numberer: cannot open none.bas: No such file or directory\n",
         ""},
        {{"--labels", "plain.txt"},
         3,
         "numberer: plain.txt has no numbered lines: nothing to turn back\n",
         ""},
        // A label form there already is replaced only when it is named.
        {{"--labels", "kept.bas"},
         2,
         "numberer: the label form kept.src exists already: name it with -o to replace it\n",
         ""},
        {{"--labels", "-o", "kept.src", "kept.bas"}, 0, "", "kept.src"},
        // 134 jump targets, as a well-known game of old has: no limit.
        {{"--labels", "game.bas"}, 0, "", "game.src"},
        // What numbering could not take back: errors, and no label form.
        {{"--labels", "tabbed.bas"},
         1,
         "tabbed.bas:1: warning: no line 99\n"
         "tabbed.bas:2: error: a TAB in a string or inside a DATA item: numbering would make it a "
         "blank\n",
         ""},
        {{"--labels", "-o", "kept.src", "long.bas"},
         1,
         "long.bas:1: error: longer than 255 characters in the label form: numbering would cut "
         "it\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Directory directory;
        // The path x/../q.txt can only be opened if x exists; the file then lands beside p.bas.
        std::filesystem::create_directory(directory / "x");
        writeFile(directory / "p.bas", "10 GOTO 10\n");
        writeFile(directory / "missing.bas", "10 GOTO 99\r\n");
        // The length is given because the bytes hold a zero, at which a string made from the
        // literal alone would end.
        writeFile(directory / "saved.bas", std::string("\xFF\x01\x02\x0A\x00\x89\x20\x31", 8));
        writeFile(directory / "plain.txt", "PRINT 1\nGOTO [A]\n");
        writeFile(directory / "kept.bas", "10 GOTO 10\n");
        writeFile(directory / "kept.src", "[LOOP] GOTO [LOOP]\n");
        // Each line calls itself, so 134 lines give 134 different jump targets.
        std::string game;
        for (int line = 1; line <= 134; ++line)
            game += std::to_string(line * 10) + " GOSUB " + std::to_string(line * 10) + "\r\n";
        writeFile(directory / "game.bas", game);
        // The first line earns a warning and the second an error: both are reported, and the error
        // alone keeps the label form from being written.
        writeFile(directory / "tabbed.bas", "10 GOTO 99\r\n20 PRINT \"A\tB\"\r\n");
        // As a numbered line this has 255 characters: 10 before the X's, 235 of them and 10 after.
        // In the label form each 10 becomes [L10], three characters longer, so the line grows to
        // 261 and passes the limit.
        writeFile(directory / "long.bas",
                  "10 PRINT \"" + std::string(235, 'X') + "\": GOTO 10\r\n");
        const auto result = RunCommand(c.arguments, {.directory = directory.path});
        EXPECT_EQ(result.status, c.status);
        // For a refused command line only the beginning of the message is compared; for the other
        // statuses it must match whole.
        if (c.status == 2) {
            EXPECT_THAT(result.err, ::testing::StartsWith(c.error));
        } else {
            EXPECT_EQ(result.err, c.error);
        }
        if (*c.written) {
            EXPECT_TRUE(std::filesystem::exists(directory / c.written));
        }
        // No case may leave these three behind: their inputs are refused or end in an error.
        EXPECT_FALSE(std::filesystem::exists(directory / "saved.src"));
        EXPECT_FALSE(std::filesystem::exists(directory / "plain.src"));
        EXPECT_FALSE(std::filesystem::exists(directory / "tabbed.src"));
        // A failed run must leave an existing label form as it was, even when -o names it, as the
        // case of long.bas does. A run that succeeds may replace it.
        if (c.status != 0) {
            EXPECT_EQ(readFile(directory / "kept.src"), "[LOOP] GOTO [LOOP]\n");
        }
    }
    Directory directory;
    writeFile(directory / "p.bas", "10 PRINT 1\r\n20 GOTO 10\r\n");
    ASSERT_EQ(RunCommand({"--labels", "p.bas"}, {.directory = directory.path}).status, 0);
    EXPECT_EQ(readFile(directory / "p.src"), "[L10] PRINT 1\r\nGOTO [L10]\r\n");
}

}  // namespace
