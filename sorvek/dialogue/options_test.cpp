/*
 * Runs the lines for the key stream options, the display and the passwords with scripted keys and
 * checks the job state and the screen they leave. Each test starts at one line and stops at the
 * line that follows its questions. State a line depends on, such as the input file name or the
 * keytext, is set on the job between building the DialogueJob and running it.
 */
#include "sorvek/dialogue/options.hpp"

#include <gtest/gtest.h>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "sorvek/engine/display_table.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using ::testing::Conditional;
using testing::DialogueJob;
using ::testing::Not;
using testkit::HasRow;
using testkit::HasShown;

TEST(Options, AnswersToTheKeyStreamQuestions) {
    struct Case {
        const char* keys;
        int autokey, generator, level;
    };
    // A letter's answer is its place in the question's list: N is 1 and n is 2 for autokey, and U,
    // u, Y, y are 1 to 4 for the generator. Other keys give 0, as the x in the fourth row does.
    // The levels 0 and -5 are raised to 1, and 2.5 becomes 2.
    const Case cases[] = {
        {"{Enter}{Enter}{Enter}", 0, 0, 1}, {"Nu0{Enter}", 1, 2, 1},
        {"nY-5{Enter}", 2, 3, 1},           {"xy12{Enter}", 0, 4, 12},
        {"{Enter}U2.5{Enter}", 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        EXPECT_EQ(t.runLines(line::keyStreamOptions, {line::display}), line::display);
        EXPECT_EQ(t.job.state.autokeyAnswer.value(), c.autokey);
        EXPECT_EQ(t.job.state.prngAnswer.value(), c.generator);
        EXPECT_EQ(t.job.state.securityLevel.value(), c.level);
    }
}

TEST(Display, MenuAndCorrelation) {
    struct Case {
        const char* keys;
        int display, correlation;
    };
    // Keys that are no display letter choose plaintext. Only o asks about correlation, so its rows
    // have one key more before the screen number. Both c and Y are stored as 1, although their
    // places in the letters differ.
    const Case cases[] = {
        {"{Enter}", display::plaintext, 0},
        {"=", display::plaintext, 0},
        {"b", display::blank, 0},
        {"S", display::strings, 0},
        {"k1{Enter}", display::key, 0},
        {"t1{Enter}", display::timeKey, 0},
        {"o{Enter}1{Enter}", display::outIn, 0},
        {"Oc1{Enter}", display::outIn, 1},
        {"oY1{Enter}", display::outIn, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        // The display is asked only when there is an input file name.
        t.job.state.inFileName = "plain.txt";
        EXPECT_EQ(t.runLines(line::display, {line::passwords}), line::passwords);
        EXPECT_EQ(t.job.state.displayMode.value(), c.display);
        EXPECT_EQ(t.job.state.continuousCorr.value(), c.correlation);
        const auto continuous = HasShown("(C)ontinuous"),
                   screen = HasShown("Screen 1 for pixel plot");
        EXPECT_THAT(t.screenLog(),
                    Conditional(displayKind(c.display).correlates, continuous, Not(continuous)));
        EXPECT_THAT(t.screenLog(),
                    Conditional(displayKind(c.display).pixelScreen, screen, Not(screen)));
        EXPECT_TRUE(t.backend->atEnd());
    }
    // Typed plaintext: neither question.
    DialogueJob typed("");
    EXPECT_EQ(typed.runLines(line::display, {line::passwords}), line::passwords);
    EXPECT_EQ(typed.job.state.displayMode.value(), display::plaintext);
    EXPECT_THAT(typed.screenLog(), Not(HasShown("Display")));
}

TEST(Display, ScreenAndWidth) {
    struct Case {
        const char* answer;
        int screen, width;
    };
    // clang-format off
    const Case cases[] = {
        {"", 1, 320},  {"0", 1, 320},   {"1", 1, 320},   {"2", 2, 640},   {"4", 4, 640},
        {"7", 7, 320}, {"8", 8, 640},   {"9", 9, 640},   {"10", 10, 640}, {"11", 11, 640},
        {"12", 12, 640}, {"13", 13, 320}, {"-3", -3, 320}, {"3", 3, 320},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The k chooses a plotting display that does not correlate, so the screen question comes
        // next and takes the number directly.
        DialogueJob t(std::string("k") + c.answer + "{Enter}");
        t.job.state.inFileName = "plain.txt";
        t.runLines(line::display, {line::passwords});
        EXPECT_EQ(t.job.state.screenMode.value(), c.screen);
        EXPECT_EQ(t.job.state.plotWidth.value(), c.width);
    }
}

TEST(Passwords, CheckLine) {
    DialogueJob t("abc{Enter}{Enter}");
    // A keytext that is already there must not be replaced by the passwords.
    t.job.state.keytext = "resident";
    EXPECT_EQ(t.runLines(line::passwords, {line::keystringLength}), line::keystringLength);
    // 97 + 98 + 99 = 294; 2*97 + 3*98 + 4*99 = 884; 32 + 9 is ')', 32 + 29 is '='.
    EXPECT_THAT(t.screen(), HasRow("Passwords? ***"));
    EXPECT_THAT(t.screen(), HasRow(" 3 chrs; chk: 294  884 )= (R)edo?"));
    // The typed characters may not appear anywhere in the log, only their asterisks.
    EXPECT_THAT(t.screenLog(), Not(HasShown("abc")));
    EXPECT_EQ(t.job.state.keySum.value(), 884);
    EXPECT_EQ(t.job.state.keytext, "resident");
}

TEST(Passwords, SumsStartAgainOnRedo) {
    // The r refuses "xyz", whose key value is 2*120 + 3*121 + 4*122 = 1091. Without a fresh start
    // the two sums would add up to 1975 instead of the 884 of "abc" alone.
    DialogueJob t("xyz{Enter}rabc{Enter}{Enter}");
    t.runLines(line::passwords, {line::keystringLength});
    EXPECT_EQ(t.job.state.keySum.value(), 884);
}

TEST(Passwords, WeightsWrapAtThe64thCharacter) {
    struct Case {
        int length, keySum;
    };
    // 65 * (2 + 3 + ... + 64 + 1) mod 16384 = 4128; the 65th adds 2 * 65.
    const Case cases[] = {{63, (65 * 2079) % 16384}, {64, 4128}, {65, 4258}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DialogueJob t(std::string(c.length, 'A') + "{Enter}{Enter}");
        t.runLines(line::passwords, {line::keystringLength});
        EXPECT_EQ(t.job.state.keySum.value(), c.keySum);
    }
}

TEST(Passwords, EmptyAndAsKeytext) {
    DialogueJob none("{Enter}");
    // A value left over from earlier shows that the line clears keySum even when no passwords are
    // given.
    none.job.state.keySum = i16(77);
    EXPECT_EQ(none.runLines(line::passwords, {line::keystringLength}), line::keystringLength);
    // Empty passwords have no check line and no redo question, so one {Enter} is the whole script.
    EXPECT_THAT(none.screenLog(), Not(HasShown("chrs; chk:")));
    EXPECT_EQ(none.job.state.keySum.value(), 0);
    EXPECT_EQ(none.job.state.keytext, "");

    // With no keytext set, the passwords take its place once the redo question is declined.
    DialogueJob taken("open sesame{Enter}{Enter}");
    taken.runLines(line::passwords, {line::keystringLength});
    EXPECT_EQ(taken.job.state.keytext, "open sesame");
}

}  // namespace
}  // namespace sorvek
