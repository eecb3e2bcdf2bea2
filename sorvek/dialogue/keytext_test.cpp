/*
 * Feeds scripted keystrokes to the dialogue's keytext and keyfile lines and compares the job
 * state, the screen log and the files with what those keys should give. A DialogueJob takes the
 * keys; runLines starts at one line and gives the line where the run stopped, so a test covers the
 * stretch between its line constants. InTempDir comes before the DialogueJob in tests that use
 * files, because the scripts name files without a path. Where atEnd is checked, a question that
 * was not asked shows up as keys left over.
 */
#include "sorvek/dialogue/keytext.hpp"

#include <gtest/gtest.h>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using ::testing::Conditional;
using testing::DialogueJob;
using ::testing::Not;
using testing::testKeytext;
using testkit::HasShown;
using testkit::InTempDir;

TEST(KeytextMenu, Choices) {
    InTempDir here;
    std::string big;
    for (int i = 0; i < 1000; ++i) big += static_cast<char>('a' + i % 26);
    big[3] = '\r';  // line ends count like any byte
    here.dir.write("big.txt", big);
    const Bytes resident = testKeytext();
    struct Case {
        const char* keys;
        Bytes keytext;
    };
    // The last {Enter} in the rows with c, a or s leaves the menu, which returns after those
    // choices; N and keys that are no option leave at once. A cut of 0, below 0 or not below the
    // keytext's length keeps it whole. After A only 8 of the file's 1000 bytes fit, since 247 + 8
    // reaches the limit of 255; after S the first 255 are taken. In the row that cuts to 5 first,
    // the empty file name brings back the whole resident keytext, not the 5 characters.
    const Case cases[] = {
        {"{Enter}", resident},
        {"=", resident},
        {"x", resident},
        {"c5{Enter}{Enter}", resident.substr(0, 5)},
        {"C5{Enter}{Enter}", resident.substr(0, 5)},
        {"c0{Enter}{Enter}", resident},
        {"c-1{Enter}{Enter}", resident},
        {"c247{Enter}{Enter}", resident},
        {"c999{Enter}{Enter}", resident},
        {"n", ""},
        {"N", ""},
        {"abig.txt{Enter}{Enter}", resident + big.substr(0, 8)},
        {"sbig.txt{Enter}{Enter}", big.substr(0, 255)},
        // Substitute with no file: the resident keytext and the menu again.
        {"s{Enter}{Enter}", resident},
        {"c5{Enter}s{Enter}{Enter}", resident},
        // A missing file: the file question again.
        {"smissing.txt{Enter}big.txt{Enter}{Enter}", big.substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        EXPECT_EQ(t.runLines(line::keytextRestored, {line::keyfile}), line::keyfile);
        EXPECT_EQ(t.job.state.keytext, c.keytext);
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_THAT(t.screenLog(), Not(HasShown("Error")));
        // The keytext file is read as #2, and the keyfile is opened under the same number later,
        // so it must be free again here.
        EXPECT_FALSE(t.services.files.isOpen(i16(2)));
    }
}

TEST(KeytextMenu, ScreenAndCutQuestion) {
    DialogueJob t("c3{Enter}{Enter}", {});
    // The third argument is the resident keytext of this run, which is why the cut question below
    // counts 7 characters.
    t.runLines(line::keytextRestored, {line::keyfile}, "ABCDEFG");
    EXPECT_THAT(t.screenLog(),
                HasShown("Resident keytext:  ABCDEFG\n   Use as is or:\n   (C)ut length\n"
                         "   (A)dd to from file\n   (S)ubstitute from file\n"
                         "   (N)o resident keytext? c\n   Cut from 7 characters to? 3\n"));
    // The menu comes back after the cut and shows the keytext as it now is.
    EXPECT_THAT(t.screenLog(), HasShown("Resident keytext:  ABC\n"));
}

TEST(KeytextMenu, MissingFileIsANameError) {
    InTempDir here;
    // The first {Enter} ends the name that fails, the second answers the repeated file question
    // with an empty name, which restores the resident keytext, and the third leaves the menu. The
    // one error gives one beep.
    DialogueJob t("amissing.txt{Enter}{Enter}{Enter}");
    EXPECT_EQ(t.runLines(line::keytextRestored, {line::keyfile}), line::keyfile);
    EXPECT_THAT(t.screenLog(), HasShown("Resident keytext file? missing.txt\nName error 53\n"));
    EXPECT_EQ(t.backend->tones(), 1);
}

TEST(Keyfile, EnterMeansNone) {
    InTempDir here;
    DialogueJob t("{Enter}");
    // Encrypting has the most keyfile questions, so this shows that an empty name passes over all
    // of them.
    t.job.state.encryptMode = i16(1);
    EXPECT_EQ(t.runLines(line::keyfile, {line::outputFile}), line::outputFile);
    EXPECT_THAT(t.screenLog(), Not(HasShown("Skip")));
    EXPECT_EQ(t.job.state.keyfileCycle.value(), 0);
}

TEST(Keyfile, OpenedAndSkipped) {
    InTempDir here;
    here.dir.write("key.bin", "0123456789");
    // fontOnly is the place of the key in "FfYy", 0 for any other key. cycle counts the passes
    // through the keyfile from 1, and pos is the number of bytes taken in the current pass.
    struct Case {
        const char* keys;
        int encryptMode;
        int fontOnly, cycle;
        float pos;
    };
    // The file has 10 bytes, so a skip of 25 is two whole passes and 5 bytes more: cycle 3,
    // position 5. A skip of 2.5 becomes 2. When encrypting, the last {Enter} answers the count of
    // random characters with 0.
    const Case cases[] = {
        // Decrypting: no random-character question.
        {"key.bin{Enter}{Enter}{Enter}", 0, 0, 1, 0},
        {"key.bin{Enter}3{Enter}f", 0, 2, 1, 3},
        {"key.bin{Enter}2.5{Enter}Y{Enter}", 1, 3, 1, 2},
        {"key.bin{Enter}25{Enter}{Enter}{Enter}", 1, 0, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        t.job.state.encryptMode = i16(c.encryptMode);
        EXPECT_EQ(t.runLines(line::keyfile, {line::outputFile}), line::outputFile);
        const JobState& s = t.job.state;
        EXPECT_EQ(s.fontOnlyAnswer.value(), c.fontOnly);
        EXPECT_EQ(s.keyfileCycle.value(), c.cycle);
        EXPECT_EQ(s.keyfilePos, c.pos);
        const auto addQuestion = HasShown("Add 0 random characters");
        EXPECT_THAT(t.screenLog(), Conditional(c.encryptMode == 1, addQuestion, Not(addQuestion)));
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_TRUE(t.services.files.isOpen(i16(2)));
    }
}

// A skip that would take the keyfile past the last cycle its count holds
// is a number too large for the question: "Overflow" and the question again.
TEST(Keyfile, ASkipPastTheLastCycleIsAnOverflowAndAskedAgain) {
    InTempDir here;
    here.dir.write("key.bin", "0123456789");
    // Only the three bytes before the byte 26 count as a cycle; the 5000 after it would make the
    // cycle far longer if they were read.
    here.dir.write("marked.bin", std::string("012\x1a") + std::string(5000, 'x'));
    struct Case {
        const char* keys;
        const char* shown;
        int overflows, cycle;
        float pos;
    };
    // The cycle count stops at 32767. With 10 bytes a cycle the largest skip is 32767 * 10 =
    // 327670, which ends at position 10 of the last cycle, and one more overflows. With 3 bytes a
    // cycle the limit is 32767 * 3 = 98301. An overflow repeats only the skip question, so the
    // name is typed once in each row.
    const Case cases[] = {
        {"key.bin{Enter}327671{Enter}327670{Enter}{Enter}",
         "Skip 0 characters? 327671\nOverflow\n   Skip 0 characters? 327670\n", 1, 32767, 10},
        {"key.bin{Enter}16777216{Enter}400000{Enter}25{Enter}{Enter}",
         "? 16777216\nOverflow\n   Skip 0 characters? 400000\nOverflow\n   Skip 0 characters? 25\n",
         2, 3, 5},
        // A byte 26 ends each cycle.
        {"marked.bin{Enter}98302{Enter}98301{Enter}{Enter}",
         "? 98302\nOverflow\n   Skip 0 characters? 98301\n", 1, 32767, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        EXPECT_EQ(t.runLines(line::keyfile, {line::outputFile}), line::outputFile);
        EXPECT_THAT(t.screenLog(), HasShown(c.shown));
        EXPECT_EQ(t.backend->tones(), c.overflows);
        EXPECT_EQ(t.job.state.keyfileCycle.value(), c.cycle);
        EXPECT_EQ(t.job.state.keyfilePos, c.pos);
        EXPECT_TRUE(t.backend->atEnd());
    }
}

TEST(Keyfile, MissingFileAsksAgain) {
    InTempDir here;
    // There are enough Enters for the name, the skip, the fontstring answer and the count, and one
    // for the repeated keyfile question, where the empty name means no keyfile.
    DialogueJob t("nokey.bin{Enter}{Enter}{Enter}{Enter}{Enter}");
    t.job.state.encryptMode = i16(1);
    EXPECT_EQ(t.runLines(line::keyfile, {line::outputFile}), line::outputFile);
    const auto error = t.log().find("Name error 53\n");
    ASSERT_NE(error, std::string::npos);
    EXPECT_NE(t.log().find("Keyfile? ", error), std::string::npos);
    // The error is recovered by asking again, so it is shown without the line it came from.
    EXPECT_THAT(t.screenLog(), Not(HasShown("in line")));
    EXPECT_EQ(t.job.state.errorLine, 30);
    EXPECT_EQ(t.job.state.keyfileCycle.value(), 0);
    EXPECT_FALSE(t.services.files.isOpen(i16(2)));
}

// The screen cells of the characters printed from `column` on in `row`.
std::string cells(const DialogueJob& t, int row, int column, int count, std::uint8_t& attr) {
    std::string text;
    const pc::Display& d = t.machine.display();
    // Rows and columns are counted from 1 here and from 0 in the display's cells.
    attr = d.cell(row - 1, column - 1).attr;
    for (int c = column; c < column + count; ++c) {
        text += static_cast<char>(d.cell(row - 1, c - 1).ch);
        // 0xff marks cells of differing attributes, so a comparison with a single attribute fails
        // unless all the cells share it.
        if (d.cell(row - 1, c - 1).attr != attr) attr = 0xff;
    }
    return text;
}

TEST(Keyfile, RandomCharactersFromKeyTaps) {
    InTempDir here;
    here.dir.write("key.bin", "0123456789");
    // Three characters: the first tap only starts the entry; each of the
    // next three stops a spin.
    DialogueJob t("key.bin{Enter}{Enter}{Enter}3{Enter}x{poll 2}a{poll 0}b{poll 1}cdef");
    t.job.state.encryptMode = i16(1);
    EXPECT_EQ(t.runLines(line::keyfile, {line::keyfileOpened}), line::keyfileOpened);
    // The files are closed before the directory is read, so that the appended characters are in
    // the file.
    t.services.files.closeAllFiles();
    // The first 10 bytes are the old content; the characters must come after it.
    const std::string added = here.dir.read("key.bin").substr(10);
    ASSERT_EQ(added.size(), 3u);
    for (unsigned char c : added) EXPECT_TRUE(c >= 32 && c <= 126);
    // The characters and the generator's state after the six draws of the
    // spins are fixed: a keyfile made once must be made again the same way.
    EXPECT_EQ(added, "a?p");
    EXPECT_EQ(t.services.random.state(), 3261204212u);
    // The run stopped before the line that opens the keyfile for reading, so no cycle has begun.
    EXPECT_EQ(t.job.state.keyfileCycle.value(), 0);
    // Each character in reverse video with its running number, after the
    // characters of its spin (3, 1 and 2 of them).
    const int row = t.services.console.cursorRow();
    std::uint8_t attr = 0;
    // This call is for the attribute: the characters of a spin stay in normal video, 7.
    EXPECT_EQ(cells(t, row, 1, 3, attr).size(), 3u);
    EXPECT_EQ(attr, 7);
    // The first spin fills columns 1 to 3, so its result starts at 4 and takes 5 cells, up to 8.
    // One spin character at 9 puts the next result at 10, and two at 15 and 16 put the last at 17.
    const int at[] = {4, 10, 17};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(cells(t, row, at[n], 5, attr),
                  " " + added.substr(n, 1) + " " + std::to_string(n + 1) + " ");
        EXPECT_EQ(attr, 0x70);
    }
    EXPECT_EQ(t.services.console.attribute(), 7);
    // Exactly three keys after the first one were used.
    EXPECT_EQ(t.services.console.waitKeys(i16(1)), "d");

    // ESC ends the entry after its own character.
    here.dir.write("key.bin", "");
    // Five characters are asked for, but x only starts the entry, a gives the first and ESC gives
    // the second and ends it.
    DialogueJob early("key.bin{Enter}{Enter}{Enter}5{Enter}x{poll 0}a{poll 0}{Esc}");
    early.job.state.encryptMode = i16(1);
    EXPECT_EQ(early.runLines(line::keyfile, {line::keyfileOpened}), line::keyfileOpened);
    early.services.files.closeAllFiles();
    EXPECT_EQ(here.dir.read("key.bin").size(), 2u);
    EXPECT_TRUE(early.backend->atEnd());
}

TEST(Keyfile, RandomCharactersDependOnTheKeysAndTheTiming) {
    // Each call works in a directory of its own, so the file read back holds the characters of one
    // entry only and nothing is appended to an earlier result.
    auto entry = [](const std::string& taps) {
        InTempDir here;
        DialogueJob t("key.bin{Enter}{Enter}{Enter}2{Enter}x" + taps);
        t.job.state.encryptMode = i16(1);
        t.runLines(line::keyfile, {line::keyfileOpened});
        t.services.files.closeAllFiles();
        return here.dir.read("key.bin");
    };
    // The base entry is compared with three others: the same taps must repeat it exactly, another
    // last key must change it, and so must the same keys with a longer wait before the last one.
    const std::string base = entry("{poll 0}a{poll 0}b");
    EXPECT_EQ(entry("{poll 0}a{poll 0}b"), base);
    EXPECT_NE(entry("{poll 0}a{poll 0}c"), base);
    EXPECT_NE(entry("{poll 0}a{poll 5}b"), base);
}

}  // namespace
}  // namespace sorvek
