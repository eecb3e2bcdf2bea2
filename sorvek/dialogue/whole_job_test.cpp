// Whole jobs through the dialogue, in process.
#include <gtest/gtest.h>

#include <filesystem>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "testkit/screen_matchers.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;
using ::testing::Not;
using testkit::HasRow;
using testkit::HasShown;
using testkit::InTempDir;
using testkit::SorvekAnswers;

// Every byte but the end-of-file byte 26, and some text.
std::string samplePlaintext() {
    // The loop adds the codes below 32 and above 126 to ordinary text with both CR LF and a bare
    // LF, 49 + 255 = 304 bytes in all. Byte 26 stays out because it would end the input early and
    // the rest would be missing from the result.
    std::string text = "Meet me at the old mill at noon.\r\nBring the map.\n";
    for (int b = 0; b < 256; ++b)
        if (b != 26) text += static_cast<char>(b);
    return text;
}

// The answers of two jobs: plain.txt encrypted to cipher.txt with the
// defaults, a rerun, and cipher.txt decrypted onto the screen, "x" the key
// after the run; no clean-up is offered after it. `decrypt` may change the
// second job's answers.
std::string encryptThenDecryptOntoTheScreen(void (*decrypt)(SorvekAnswers&) = nullptr) {
    SorvekAnswers encryption;
    encryption.rerun = "r";
    SorvekAnswers decryption;
    decryption.mode = "d";
    decryption.input = "cipher.txt{Enter}";
    decryption.output = "{Enter}";
    decryption.afterRun = "x";
    decryption.overwriteInput.reset();
    if (decrypt) decrypt(decryption);
    return encryption.script() + decryption.script();
}

// A job with every key source: resident keytext, keyfile with a skip,
// passwords, keystring, fontstring with 3 permutations, security level 3,
// generator and autokey on.
SorvekAnswers fullKeyJob(bool encrypt, const std::string& in, const std::string& out) {
    SorvekAnswers a;
    a.mode = encrypt ? "e" : "d";
    a.input = in + "{Enter}";
    a.keyfile = "key.bin{Enter}";
    a.skip = "5{Enter}";
    a.fontOnly = "{Enter}";
    if (encrypt) a.addRandom = "{Enter}";
    a.output = out + "{Enter}";
    a.autokey = "N";
    a.generator = "u";
    a.security = "3{Enter}";
    a.passwords = "Open Sesame 42{Enter}";
    a.overwriteKeyfile = "{Enter}";
    return a;
}

TEST(Job, EncryptionAndDecryptionGiveThePlaintextBack) {
    InTempDir here;
    const std::string plaintext = samplePlaintext();
    here.dir.write("plain.bin", plaintext);
    const std::string keyfile = "0123456789abcdefghijklmnopqrstuvwxyz\x01\xff";
    here.dir.write("key.bin", keyfile);

    SorvekAnswers first = fullKeyJob(true, "plain.bin", "c1.txt");
    SorvekAnswers second = fullKeyJob(true, "plain.bin", "c2.txt");
    SorvekAnswers back = fullKeyJob(false, "c1.txt", "back.bin");
    first.rerun = second.rerun = "r";
    DialogueJob t(first.script() + second.script() + back.script());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_TRUE(t.backend->atEnd());
    EXPECT_THAT(t.screenLog(), HasShown("Keystring:"));
    EXPECT_THAT(t.screenLog(), HasShown("Pmt 3 of 3:"));

    const std::string cipher = here.dir.read("c1.txt");
    ASSERT_FALSE(cipher.empty());
    for (unsigned char c : cipher) ASSERT_TRUE(c >= 32 && c <= 126) << int(c);
    EXPECT_NE(cipher.find_first_not_of(cipher[0]), std::string::npos);
    EXPECT_EQ(here.dir.read("c2.txt"), cipher);
    EXPECT_EQ(here.dir.read("back.bin"), plaintext);
    EXPECT_EQ(here.dir.read("key.bin"), keyfile);
    EXPECT_EQ(here.dir.read("plain.bin"), plaintext);
}

TEST(Job, EscapeAtTheModeQuestionGoesToRerunAndEnterThereAsksAgain) {
    InTempDir here;
    DialogueJob t("{Enter}{Esc}{Esc}{Enter}");
    EXPECT_EQ(t.runProgram(), 0);
    // The key typed shows after the prompt; ENTER is a line end.
    EXPECT_THAT(t.screen(), HasRow("(E)ncrypt or (D)ecrypt?"));
    EXPECT_THAT(t.screen(), HasRow("(E)ncrypt or (D)ecrypt? ←"));
    EXPECT_THAT(t.screen(), HasRow("(R)erun? ←"));
    EXPECT_THAT(t.screen(), HasRow("(R)erun?"));
    EXPECT_EQ(t.backend->tones(), 1);
}

// Typed plaintext: the run times from the first key to ESC.
SorvekAnswers typedJob(const std::string& typed) {
    SorvekAnswers a;
    a.input = "{Enter}";
    a.display.reset();
    a.noFontstring = "n";
    a.permutations.reset();
    a.typed = typed;
    a.overwriteInput.reset();
    return a;
}

TEST(Job, ReportOfATypedRun) {
    InTempDir here;
    DialogueJob t(typedJob("ab{Esc}").script());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_THAT(t.screen(), HasRow("Began encryption 12:00:00"));
    EXPECT_THAT(t.screen(), HasRow("Ended encryption 12:00:00"));
    EXPECT_THAT(t.screen(), HasRow("Run time: 0 seconds"));
    // (97 + 98) mod 95 = 5.
    EXPECT_THAT(t.screen(), HasRow(" 2 plaintext chrs; check: 37 %"));
    EXPECT_THAT(t.screen(), HasRow(" 2 ciphertext chrs"));
    EXPECT_THAT(t.screenLog(), Not(HasShown("Keyfile ")));
    EXPECT_THAT(t.screenLog(), Not(HasShown("(O)verwrite")));
    // Both letters lie in the first bank of 90 codes, where a job starts, so no bank symbol is
    // added and two characters give two.
    EXPECT_EQ(here.dir.read("cipher.txt").size(), 2u);
}

TEST(Job, RunOverMidnight) {
    InTempDir here;
    SorvekAnswers a = typedJob("{time 00:00:03.00}ab{Esc}");
    a.noFontstring = "{time 23:59:58.00}n";
    DialogueJob t(a.script());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_THAT(t.screen(), HasRow("Began encryption 23:59:58"));
    EXPECT_THAT(t.screen(), HasRow("Ended encryption 00:00:03"));
    EXPECT_THAT(t.screen(), HasRow("Run time: 5 seconds"));
}

TEST(Job, OnlyTheScreenOrAnotherDisplayWaitsForAKeyAfterTheRun) {
    InTempDir here;
    here.dir.write("plain.txt", "Hello there");
    // Encrypting from a file with the plaintext display: no wait; then
    // decrypting onto the screen: a wait, with the plaintext still shown.
    DialogueJob t(encryptThenDecryptOntoTheScreen());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_TRUE(t.backend->atEnd());
    const std::string& log = t.log();
    const auto wait = log.find("Hello there");
    ASSERT_NE(wait, std::string::npos);
    const auto report = log.find("Began decryption");
    EXPECT_LT(wait, report);
    // The screen run is waited on: without the key the script runs out.
    InTempDir other;
    other.dir.write("plain.txt", "Hello there");
    DialogueJob short_(encryptThenDecryptOntoTheScreen(
        [](SorvekAnswers& decryption) { decryption.afterRun.reset(); }));
    EXPECT_EQ(short_.runProgram(), 3);
}

SorvekAnswers keyfileJob(const std::string& plaintext, const std::string& skip, InTempDir& here) {
    here.dir.write("plain.txt", plaintext);
    SorvekAnswers a;
    a.keyfile = "key.bin{Enter}";
    a.skip = skip + "{Enter}";
    a.fontOnly = "{Enter}";
    a.addRandom = "{Enter}";
    a.noFontstring = "n";
    a.permutations.reset();
    a.overwriteKeyfile = "o";
    return a;
}

TEST(Job, KeyfileReportAndOverwrite) {
    {
        // 200 skipped and 100 read by the run: 300 of 1000.
        InTempDir here;
        here.dir.write("key.bin", std::string(1000, 'k'));
        const SorvekAnswers a = keyfileJob(std::string(100, 'p'), "200", here);
        std::filesystem::create_hard_link(here.dir.file("key.bin"), here.dir.file("keep.bin"));
        DialogueJob t(a.script());
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_THAT(t.screenLog(), HasShown("Keyfile key.bin used to chr 300 on cycle 1"));
        EXPECT_THAT(t.screenLog(), HasShown("Keyfile not reused"));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("key.bin")));
        // The whole keyfile, not only the part the run read.
        EXPECT_EQ(here.dir.read("keep.bin"), std::string(1000, ' '));
    }
    {
        // 25 read from a keyfile of 10: opened three times.
        InTempDir here;
        here.dir.write("key.bin", "0123456789");
        const SorvekAnswers a = keyfileJob(std::string(25, 'p'), "0", here);
        std::filesystem::create_hard_link(here.dir.file("key.bin"), here.dir.file("keep.bin"));
        DialogueJob t(a.script());
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_THAT(t.screenLog(), HasShown("Keyfile key.bin used to chr 5 on cycle 3"));
        EXPECT_THAT(t.screenLog(), HasShown("Keyfile size: 10 chrs"));
        EXPECT_EQ(here.dir.read("keep.bin"), std::string(10, ' '));
    }
}

TEST(Job, KeyfileForTheFontstringOnlyIsNotReported) {
    InTempDir here;
    here.dir.write("key.bin", "0123456789");
    SorvekAnswers a = keyfileJob("text", "0", here);
    a.fontOnly = "f";
    a.noFontstring.reset();
    a.permutations = "1{Enter}";
    a.overwriteKeyfile.reset();
    DialogueJob t(a.script());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_TRUE(t.backend->atEnd());
    EXPECT_THAT(t.screenLog(), Not(HasShown("Keyfile key.bin used")));
    EXPECT_THAT(t.screenLog(), Not(HasShown("(O)verwrite keyfile")));
}

TEST(Job, OverwriteRenameAndTheirQuestions) {
    {
        // Overwritten: the rename question follows, and the output takes
        // the input's name.
        InTempDir here;
        here.dir.write("plain.txt", "secret plans");
        SorvekAnswers a;
        a.overwriteInput = "o";
        a.rename = "r";
        DialogueJob t(a.script());
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_THAT(t.screenLog(), HasShown("(O)verwrite Plaintext file plain.txt? o"));
        EXPECT_THAT(t.screenLog(),
                    HasShown("   (R)ename Ciphertext file cipher.txt as plain.txt? r"));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("cipher.txt")));
        const std::string renamed = here.dir.read("plain.txt");
        EXPECT_EQ(renamed.size(), 12u);
        EXPECT_NE(renamed, "secret plans");
    }
    {
        // Not overwritten: no rename question.
        InTempDir here;
        here.dir.write("plain.txt", "secret plans");
        DialogueJob t(SorvekAnswers{}.script());
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_THAT(t.screenLog(), Not(HasShown("(R)ename")));
        EXPECT_EQ(here.dir.read("plain.txt"), "secret plans");
    }
    {
        // Decrypted onto the screen, no output file: the ciphertext is the
        // only copy, and no clean-up is offered ("o" ends the program at
        // the rerun question).
        InTempDir here;
        here.dir.write("plain.txt", "secret plans");
        DialogueJob t(encryptThenDecryptOntoTheScreen(
            [](SorvekAnswers& decryption) { decryption.rerun = "o"; }));
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_THAT(t.screenLog(), Not(HasShown("(O)verwrite Ciphertext file")));
        EXPECT_TRUE(std::filesystem::exists(here.dir.file("cipher.txt")));
    }
}

TEST(Job, TheDisplayDoesNotChangeTheCiphertext) {
    struct Case {
        const char *display, *screen;
    };
    const Case cases[] = {
        {"{Enter}", nullptr}, {"b", nullptr},   {"s", nullptr},
        {"oc", "2{Enter}"},   {"K", "{Enter}"}, {"t", "8{Enter}"},
    };
    std::string first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        InTempDir here;
        here.dir.write("plain.txt", samplePlaintext());
        SorvekAnswers a;
        a.display = c.display;
        if (c.screen) a.screen = c.screen;
        if (std::string(c.display) != "{Enter}") a.afterRun = "x";
        DialogueJob t(a.script());
        ASSERT_EQ(t.runProgram(), 0);
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_THAT(t.screenLog(), Not(HasShown("Error")));
        const std::string cipher = here.dir.read("cipher.txt");
        if (first.empty()) first = cipher;
        EXPECT_EQ(cipher, first);
    }
}

TEST(Job, UnsupportedPlotScreenFallsBackSilently) {
    InTempDir here;
    here.dir.write("plain.txt", "abc");
    SorvekAnswers a;
    a.display = "k";
    a.screen = "4{Enter}";
    a.afterRun = "x";
    DialogueJob t(a.script());
    ASSERT_EQ(t.runProgram(), 0);
    EXPECT_TRUE(t.backend->atEnd());
    EXPECT_EQ(t.job.state.screenMode.value(), 1);
    EXPECT_EQ(t.job.state.plotWidth.value(), 320);
    EXPECT_THAT(t.screenLog(), Not(HasShown("Error")));
    // The fallback is no fault of the run: the clean-up is offered.
    EXPECT_THAT(t.screenLog(), HasShown("(O)verwrite Plaintext file plain.txt"));
}

}  // namespace
}  // namespace sorvek
