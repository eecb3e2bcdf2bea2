/*
 * Plays scripted keys through the dialogue from the passwords to the start of the run, then checks
 * the job's state and the screen. throughKeystring drives each test; the fontstring tests also
 * read the shuffled orders back from the display and count their runs separately. The scripts must
 * match the prompts exactly, since a question that is skipped takes no key.
 */
#include "sorvek/dialogue/keystring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;
using ::testing::Not;
using ::testing::StartsWith;
using testkit::HasRow;
using testkit::HasShown;
using testkit::printableCharacters;
using testkit::RowIs;

// From the passwords to the run, with the keytext given.
DialogueJob& throughKeystring(DialogueJob& t, const Bytes& keytext) {
    // The keytext is set directly, so the steps that would ask for it are not run.
    t.job.state.keytext = keytext;
    EXPECT_EQ(t.runLines(line::passwords, {line::runStart}), line::runStart);
    // Keys left over would mean that an expected prompt did not come.
    EXPECT_TRUE(t.backend->atEnd());
    return t;
}

// The first Enter ends the password, the second answers the prompt that follows a password that is
// not empty, the third declines fontstring only, and "n" declines the fontstring.
TEST(Keystring, OneCharacterByHand) {
    // keySum 2 * 'B' = 132; + 'A' + 'B' = 263; + 'B' = 329; + 'A' = 394;
    // character 32 + 394 mod 95 = '.'; 394 + '.' = 440.
    DialogueJob t("B{Enter}{Enter}{Enter}n");
    throughKeystring(t, "A");
    const JobState& s = t.job.state;
    EXPECT_EQ(s.keytext, ".");
    EXPECT_EQ(s.keytextLength.value(), 1);
    EXPECT_EQ(s.keySum.value(), 440);
    EXPECT_EQ(s.keystringToKeytext.value(), 1);
    // Declined, so resetFontstring never ran.
    EXPECT_EQ(s.fontString, "");
    EXPECT_THAT(t.screen(), HasRow("Keystring:"));
    EXPECT_THAT(t.screen(), HasRow("."));
    EXPECT_THAT(t.screen(), HasRow("   (F)or fontstring only?"));
    EXPECT_THAT(t.screen(), HasRow("(N)o fontstring? n"));
}

TEST(Keystring, LengthIsTheLongerOfKeytextAndPasswords) {
    struct Case {
        const char *keytext, *passwords;
        int length;
    };
    // The longer text is the keytext, then the passwords; after that one of the two is empty, and
    // the other alone sets the length.
    const Case cases[] = {
        {"ABCDE", "xy", 5}, {"ABC", "longer words", 12}, {"", "pw", 2}, {"ABCD", "", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passwords);
        // An empty password brings no second prompt, so its script has one Enter fewer.
        const std::string redo = *c.passwords ? "{Enter}" : "";
        DialogueJob t(std::string(c.passwords) + "{Enter}" + redo + "{Enter}n");
        throughKeystring(t, c.keytext);
        const JobState& s = t.job.state;
        EXPECT_EQ(s.keytextLength.value(), c.length);
        ASSERT_EQ(s.keytext.size(), std::size_t(c.length));
        for (unsigned char ch : s.keytext) EXPECT_TRUE(ch >= 32 && ch <= 126);
        // buildKeystring masks the sum with 8191 at the end of each round.
        EXPECT_LT(s.keySum.value(), 8192);
    }
}

// After "F" the script goes straight to the permutation count, with no key for the fontstring
// question. The count of -1 makes no pass, which leaves the characters in code order to compare
// with.
TEST(Keystring, ForTheFontstringOnly) {
    DialogueJob t("pw{Enter}{Enter}F-1{Enter}");
    throughKeystring(t, "ABC");
    EXPECT_EQ(t.job.state.keystringToKeytext.value(), 0);
    EXPECT_THAT(t.screenLog(), Not(HasShown("(N)o fontstring")));
    EXPECT_EQ(t.job.state.fontString, printableCharacters());
}

// With both texts empty no keystring is built, so the only keys needed are the Enter for the
// passwords and the answer to the fontstring question.
TEST(Keystring, NoneWithoutKeytextAndPasswords) {
    DialogueJob t("{Enter}n");
    throughKeystring(t, "");
    EXPECT_THAT(t.screenLog(), Not(HasShown("Keystring:")));
    EXPECT_THAT(t.screenLog(), Not(HasShown("(F)or fontstring only")));
    EXPECT_THAT(t.screen(), HasRow("(N)o fontstring? n"));
    EXPECT_EQ(t.job.state.keytextLength.value(), 0);

    // A keyfile for the fontstring only: the fontstring is always built.
    DialogueJob font("{Enter}-1{Enter}");
    // This stands for the keyfile answer and must be set before the lines run, because
    // askFontstring reads it.
    font.job.state.fontOnlyAnswer = i16(1);
    throughKeystring(font, "");
    EXPECT_THAT(font.screenLog(), Not(HasShown("(N)o fontstring")));
    EXPECT_EQ(font.job.state.fontString, printableCharacters());
}

// The permutation lines of the screen: the 95 characters and the runs line.
struct Permutation {
    std::string order;
    std::string runsLine;
};

// Collects the permutations still on the display, top to bottom; those scrolled away are not
// found. Each takes three rows: the heading with the first characters, the rest of them, and the
// runs line.
std::vector<Permutation> permutationsShown(const DialogueJob& t) {
    const pc::Display& d = t.machine.display();
    // Rows count from 0 here and keep their trailing blanks, because a blank is one of the 95
    // characters and may fall at the end of a row.
    auto raw = [&](int r) {
        std::string text;
        for (int c = 0; c < d.columns(); ++c) text += static_cast<char>(d.cell(r, c).ch);
        return text;
    };
    std::vector<Permutation> found;
    for (int r = 0; r + 2 < d.rows(); ++r) {
        const std::string line = raw(r);
        if (line.rfind("Pmt", 0) != 0) continue;
        const auto start = line.find(":  ") + 3;
        Permutation p;
        // "Pmt 3 of 3:  " takes 13 columns, so 67 characters fit on an 80-column row and 28 go on
        // the next.
        p.order = (line.substr(start) + raw(r + 1)).substr(0, 95);
        p.runsLine = raw(r + 2);
        p.runsLine.erase(p.runsLine.find_last_not_of(' ') + 1);
        found.push_back(p);
    }
    return found;
}

// Counts as permuteFontstring does: last starts at 0, so the second character opens the first run.
// "ABDC" gives 2, and a text of one character gives 0.
int runsOf(const std::string& order) {
    int runs = 0, last = 0, prev = 0;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int code = static_cast<unsigned char>(order[j]);
        const int direction = (code > prev) - (code < prev);
        prev = code;
        if (j > 0 && direction != last) ++runs, last = direction;
    }
    return runs;
}

std::string format(double x) { return std::string(formatNumber(x)); }

TEST(Fontstring, PermutationsAndTheirRuns) {
    DialogueJob t("pw{Enter}{Enter}{Enter}{Enter}3{Enter}");
    throughKeystring(t, "Some keytext");
    const std::vector<Permutation> shown = permutationsShown(t);
    ASSERT_EQ(shown.size(), 3u);
    // Only the last order can be compared with the state, since each later pass shuffles the
    // fontstring again.
    EXPECT_EQ(shown[2].order, t.job.state.fontString);
    // The row is cut after its last character that is not blank.
    if (shown[2].order[66] != ' ') {
        EXPECT_THAT(t.screen(), HasRow("Pmt 3 of 3:  " + shown[2].order.substr(0, 67)));
    }
    double total = 0, ssd = 0;
    for (std::size_t p = 0; p < shown.size(); ++p) {
        SCOPED_TRACE(p);
        std::string sorted = shown[p].order;
        std::sort(sorted.begin(), sorted.end());
        // Equal once sorted means that no character was lost or doubled.
        EXPECT_EQ(sorted, printableCharacters());
        const int runs = runsOf(shown[p].order);
        total += runs;
        std::string expected = format(runs) + "runs";
        if (p > 0) {
            // The deviation from the mean of the permutations so far.
            const float mean = static_cast<float>(total / (p + 1));
            // Rounding to float at each step follows storeSingle, so that the printed digits
            // agree.
            ssd = static_cast<float>(ssd + (runs - mean) * (runs - mean));
            // p counts from 0 here, so dividing by p matches p - 1 in permuteFontstring.
            expected += "; mean:" + format(mean) + " ssd:" + format(std::sqrt(ssd / p));
        }
        // Cutting the row also took the blank printed after the ssd number. It is put back, except
        // on the first line, which ends in "runs".
        EXPECT_EQ(shown[p].runsLine + (shown[p].runsLine.back() == 's' ? "" : " "), expected);
    }
    EXPECT_NE(shown[0].order, shown[1].order);
    // Each pass takes one key step per character, 285 in all.
    EXPECT_EQ(t.job.state.keytextIndex.value(), 3 * 95);
}

TEST(Fontstring, PermutationCount) {
    struct Case {
        const char* answer;
        std::size_t performed;
    };
    // An empty answer and 0 both mean 3 passes; a negative count means none.
    const Case cases[] = {{"", 3}, {"0", 3}, {"1", 1}, {"2", 2}, {"-4", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        DialogueJob t(std::string("{Enter}") + c.answer + "{Enter}");
        t.job.state.fontOnlyAnswer = i16(1);
        throughKeystring(t, "");
        const std::vector<Permutation> shown = permutationsShown(t);
        EXPECT_EQ(shown.size(), c.performed);
        EXPECT_EQ(t.job.state.keytextIndex.value(), int(95 * c.performed));
        // A single pass has no mean or ssd to show.
        if (c.performed == 1) {
            EXPECT_EQ(shown[0].runsLine.find("mean"), std::string::npos);
        }
        if (c.performed == 2) {
            EXPECT_EQ(shown[0].runsLine.find("mean"), std::string::npos);
            EXPECT_NE(shown[1].runsLine.find("; mean:"), std::string::npos);
            EXPECT_NE(shown[1].runsLine.find(" ssd:"), std::string::npos);
        }
        if (c.performed == 0) {
            EXPECT_EQ(t.job.state.fontString, printableCharacters());
        }
    }
}

// Guards the pass counter at the top of the 16-bit range, where one more step would overflow.
TEST(Fontstring, CountAtTheLargestNumber) {
    DialogueJob t("{Enter}32767{Enter}");
    t.job.state.fontOnlyAnswer = i16(1);
    throughKeystring(t, "");
    const std::vector<Permutation> shown = permutationsShown(t);
    // Most passes have scrolled off, so only some of them can be found.
    ASSERT_FALSE(shown.empty());
    std::string sorted = t.job.state.fontString;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, printableCharacters());
    // The cursor stands below the last runs line, three rows under its heading.
    EXPECT_THAT(t.screen(),
                RowIs(t.services.console.cursorRow() - 3, StartsWith("Pmt 32767 of 32767:  ")));
    // The key step counter runs through 1 to 16384.
    EXPECT_EQ(t.job.state.keytextIndex.value(), int((32767L * 95 - 1) % 16384 + 1));
}

}  // namespace
}  // namespace sorvek
