/*
 * Runs the mode, file and number questions on scripted keys and checks the state, the screen and
 * the beeps they leave. A DialogueJob holds the keys, and runLines starts at one line and returns
 * the line where it stopped, so a test can run one stretch of the dialogue and then go on from
 * another. Beeps count the refused answers.
 */
#include "sorvek/dialogue/questions.hpp"

#include <gtest/gtest.h>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;
using ::testing::Not;
using testkit::HasRowTimes;
using testkit::HasShown;
using testkit::InTempDir;

TEST(ModeQuestion, AnswersAndLabels) {
    struct Case {
        const char* keys;
        int encryptMode;
        const char *verb, *inLabel, *outLabel;
        int beeps;
    };
    // In the last case ENTER and x are no answer: each beeps and brings the question back, and D
    // then decrypts, which makes two beeps.
    const Case cases[] = {
        {"e", 1, " encrypt", "Plaintext file", "Ciphertext file", 0},
        {"E", 1, " encrypt", "Plaintext file", "Ciphertext file", 0},
        {"d", 0, " decrypt", "Ciphertext file", "Plaintext file", 0},
        {"{Enter}xD", 0, " decrypt", "Ciphertext file", "Plaintext file", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DialogueJob t(c.keys);
        EXPECT_EQ(t.runLines(line::mode, {line::inputFile}), line::inputFile);
        const JobState& s = t.job.state;
        EXPECT_EQ(s.encryptMode.value(), c.encryptMode);
        EXPECT_EQ(s.verb, c.verb);
        EXPECT_EQ(s.inLabel, c.inLabel);
        EXPECT_EQ(s.outLabel, c.outLabel);
        EXPECT_EQ(s.alphabetSize.value(), 95);
        EXPECT_EQ(t.backend->tones(), c.beeps);
        EXPECT_TRUE(t.backend->atEnd());
    }
    // ESC leaves the question for the rerun line, so the input file is never asked for.
    DialogueJob esc("{Esc}");
    EXPECT_EQ(esc.runLines(line::mode, {line::inputFile}), line::rerun);
}

TEST(FileQuestions, NamesThatCannotServeAskAgain) {
    InTempDir here;
    here.dir.write("cipher.txt", "abc");
    // Decrypting: an empty name, then a missing file, then the right one.
    DialogueJob t("d{Enter}nothing.txt{Enter}cipher.txt{Enter}");
    // The d needs no ENTER, so the first ENTER is already the empty file name. That name and
    // nothing.txt are each refused with one beep, hence the two tones below.
    EXPECT_EQ(t.runLines(line::mode, {line::keytextRestored}), line::keytextRestored);
    EXPECT_THAT(t.screenLog(), HasShown("Ciphertext file to decrypt? "));
    EXPECT_THAT(t.screenLog(), HasShown("Need ciphertext file"));
    EXPECT_THAT(t.screenLog(), HasShown("Name error 53"));
    EXPECT_THAT(t.screenLog(), Not(HasShown("Error")));
    EXPECT_EQ(t.backend->tones(), 2);
    EXPECT_EQ(t.job.state.inFileName, "cipher.txt");
    EXPECT_TRUE(t.services.files.isOpen(i16(1)));

    // Encrypting needs a ciphertext name; decrypting takes an empty one.
    DialogueJob out("e{Enter}{Enter}cipher.out{Enter}");
    // This stretch uses up the e and the first ENTER, an empty input name that is allowed when
    // encrypting. The second ENTER is left for the output question, which refuses it, so the
    // message stands on the screen once.
    out.runLines(line::mode, {line::keytextRestored});
    EXPECT_EQ(out.job.state.inFileName, "");
    EXPECT_EQ(out.runLines(line::outputFile, {line::keyStreamOptions}), line::keyStreamOptions);
    EXPECT_THAT(out.screen(), HasRowTimes("Need ciphertext file", 1));
    EXPECT_TRUE(out.services.files.isOpen(i16(3)));
    DialogueJob shown("d{Enter}");
    shown.job.state.encryptMode = i16(0);
    shown.job.state.outLabel = "Plaintext file";
    EXPECT_EQ(shown.runLines(line::outputFile, {line::keyStreamOptions}), line::keyStreamOptions);
    EXPECT_THAT(shown.screenLog(), HasShown("Plaintext file? "));
    EXPECT_THAT(shown.screenLog(), Not(HasShown("Need ciphertext file")));
}

// The input is still open as #1 when the output is named. PLAIN.TXT differs from it only in case
// and is refused all the same with error 55, then cipher.txt is taken. Reading plain.txt at the
// end shows that the refused name did not empty it.
TEST(FileQuestions, AnOutputNamedLikeTheInputIsRefusedAndTheInputKept) {
    InTempDir here;
    here.dir.write("plain.txt", "keep me");
    DialogueJob t("eplain.txt{Enter}PLAIN.TXT{Enter}cipher.txt{Enter}");
    t.runLines(line::mode, {line::keytextRestored});
    EXPECT_EQ(t.runLines(line::outputFile, {line::keyStreamOptions}), line::keyStreamOptions);
    EXPECT_THAT(t.screenLog(), HasShown("Ciphertext file? PLAIN.TXT\nName error 55"));
    EXPECT_EQ(t.job.state.outFileName, "cipher.txt");
    EXPECT_EQ(here.dir.read("plain.txt"), "keep me");
}

TEST(FileQuestions, AnEmptyDirectoryStillAsks) {
    InTempDir here;
    DialogueJob t("e{Enter}");
    EXPECT_EQ(t.runLines(line::mode, {line::keytextRestored}), line::keytextRestored);
    // No beep means that the failed listing stayed inside listFiles and never reached the trap.
    EXPECT_EQ(t.backend->tones(), 0);
}

// The first two ENTERs answer the questions before the security level. 40000 and -40000 lie
// outside the Int16 range of -32768 to 32767, so each shows "Overflow", beeps and is asked again,
// until 7 is stored.
TEST(NumberQuestions, AnswerThatDoesNotFitAsksAgain) {
    DialogueJob t("{Enter}{Enter}40000{Enter}-40000{Enter}7{Enter}");
    EXPECT_EQ(t.runLines(line::keyStreamOptions, {line::display}), line::display);
    EXPECT_THAT(t.screen(), HasRowTimes("Overflow", 2));
    EXPECT_THAT(t.screen(), HasRowTimes("Security level 1? 40000", 1));
    EXPECT_EQ(t.backend->tones(), 2);
    EXPECT_EQ(t.job.state.securityLevel.value(), 7);
}

}  // namespace
}  // namespace sorvek
