// The command line's options as the answers of the dialogue they stand for,
// the arguments it refuses, and the passwords as the line editor takes them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "sorvek/command/command_line.hpp"
#include "sorvek/dialogue/dialogue_test.hpp"
#include "sorvek/dialogue/options.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

// Splits at spaces alone: a run of them gives no empty word, and quotes mean nothing. "encrypt
// -o" with two spaces becomes "encrypt" and "-o". An empty argument, or one with a space inside,
// therefore can't be written in the tests that use this.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    bool any = false;
    for (char c : text) {
        if (c == ' ') {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no space after it to push it, so without this "encrypt note.txt" would
    // come out as "encrypt" alone.
    if (any) out.push_back(word);
    return out;
}

TEST(CommandLineOptions, LeftOutTheyAreTheAnswersOfEnter) {
    const CommandLine c = parseCommandLine(words("encrypt note.txt"));
    EXPECT_EQ(c.problem, "");
    EXPECT_TRUE(c.answers.encrypt);
    EXPECT_EQ(c.input, "note.txt");
    EXPECT_EQ(c.output, "-");
    // Every answer but the direction is the record's own default.
    DialogueAnswers a = c.answers;
    EXPECT_TRUE(a.keytextChanges.empty());
    EXPECT_EQ(a.keyfileName, "");
    EXPECT_EQ(a.skipCount, 0);
    EXPECT_EQ(a.keyfileFontOnly.value(), 0);
    EXPECT_EQ(a.autokey.value(), 0);
    EXPECT_EQ(a.generator.value(), 0);
    EXPECT_EQ(a.securityLevel.value(), 0);
    EXPECT_FALSE(a.keystringFontOnly);
    EXPECT_FALSE(a.noFontstring);
    EXPECT_EQ(a.permutationCount.value(), 0);
    EXPECT_EQ(c.passwords, PasswordSource::terminal);
    // The direction comes from the first word, and a command with no input at all still parses.
    EXPECT_FALSE(parseCommandLine(words("decrypt")).answers.encrypt);
}

TEST(CommandLineOptions, EachFillsTheAnswerOfItsQuestion) {
    // Both ways to give a value are mixed here, "--name value" and "--name=value", and the input
    // comes last, after the options.
    const CommandLine c = parseCommandLine(
        words("decrypt --cut-keytext 40 --add-keytext a.txt --substitute-keytext=b.txt "
              "--cut-keytext=7 --no-resident-keytext --keyfile key.bin --keyfile-skip 120 "
              "--checksum-feedback --generator --security-level=9 --keystring-for-fontstring-only "
              "--permutations 5 --passwords-fd 7 --quiet --wipe-input -o out.txt in.cip"));
    ASSERT_EQ(c.problem, "");
    const DialogueAnswers& a = c.answers;
    // Changes to the keytext add up in the order given, so the second --cut-keytext joins the
    // first and doesn't replace it: cut 40, add a.txt, substitute b.txt, cut 7, then the entry of
    // --no-resident-keytext.
    ASSERT_EQ(a.keytextChanges.size(), 5u);
    using K = KeytextChange::Kind;
    EXPECT_EQ(a.keytextChanges[0].kind, K::cut);
    EXPECT_EQ(a.keytextChanges[0].cutLength.value(), 40);
    EXPECT_EQ(a.keytextChanges[1].kind, K::add);
    EXPECT_EQ(a.keytextChanges[1].file, "a.txt");
    EXPECT_EQ(a.keytextChanges[2].kind, K::substitute);
    EXPECT_EQ(a.keytextChanges[2].file, "b.txt");
    EXPECT_EQ(a.keytextChanges[3].cutLength.value(), 7);
    // --no-resident-keytext is an entry of its own kind in the same list, not a flag beside it. It
    // stands last here because a change that follows it is refused, as the table of refusals below
    // shows with --add-keytext.
    EXPECT_EQ(a.keytextChanges[4].kind, K::none);
    EXPECT_EQ(a.keyfileName, "key.bin");
    EXPECT_EQ(a.skipCount, 120);
    // The yes answers are numbers, and only their being other than 0 counts here.
    EXPECT_NE(a.autokey.value(), 0);
    EXPECT_NE(a.generator.value(), 0);
    EXPECT_EQ(a.securityLevel.value(), 9);
    EXPECT_TRUE(a.keystringFontOnly);
    EXPECT_EQ(a.permutationCount.value(), 5);
    EXPECT_EQ(c.passwords, PasswordSource::descriptor);
    EXPECT_EQ(c.passwordsDescriptor, 7);
    EXPECT_TRUE(c.quiet);
    EXPECT_TRUE(c.wipeInput);
    EXPECT_EQ(c.input, "in.cip");
    EXPECT_EQ(c.output, "out.txt");

    // The same two keyfile options are taken by the next command line, so it is --no-fontstring
    // beside them that makes the problem: the keyfile would serve a fontstring that isn't built.
    const CommandLine k = parseCommandLine(
        words("encrypt --keyfile k --keyfile-for-fontstring-only --no-fontstring"));
    EXPECT_NE(k.problem, "");
    const CommandLine f =
        parseCommandLine(words("encrypt --keyfile k --keyfile-for-fontstring-only -ok.cip"));
    EXPECT_EQ(f.problem, "");
    EXPECT_NE(f.answers.keyfileFontOnly.value(), 0);
    // A short option may carry its value in the same word: "-ok.cip" is -o with "k.cip".
    EXPECT_EQ(f.output, "k.cip");
    // No permutations is the dialogue's negative count; 0 there is three.
    EXPECT_LT(parseCommandLine(words("encrypt --permutations 0")).answers.permutationCount.value(),
              0);
    EXPECT_TRUE(parseCommandLine(words("encrypt --no-fontstring")).answers.noFontstring);
    EXPECT_EQ(parseCommandLine(words("encrypt --passwords-file p")).passwordsFile, "p");
    EXPECT_EQ(parseCommandLine(words("encrypt --no-passwords")).passwords, PasswordSource::none);
    // After "--" a word that begins with a minus sign is the input, not an unknown option.
    EXPECT_EQ(parseCommandLine(words("encrypt -- -odd")).input, "-odd");
    EXPECT_EQ(parseCommandLine(words("encrypt -")).input, "-");
    EXPECT_TRUE(parseCommandLine(words("encrypt --help")).help);
}

TEST(CommandLineOptions, WhatTheyRefuseIsNamed) {
    // Each row pairs arguments with a fragment of the message expected, so the wording around the
    // fragment may change freely. Several numbers lie just outside a limit: 0 and 32768 for the
    // level, and 16777217, which is 2^24 + 1, for the skip. A short option is reported by its long
    // name, as "-o" without a value shows.
    const struct {
        const char* arguments;
        const char* named;  // a part of the problem
    } cases[] = {
        {"encrypt --verbose", "unknown option '--verbose'"},
        {"encrypt -x", "unknown option '-x'"},
        {"encrypt a b", "one input only"},
        {"encrypt -o", "--output needs a value"},
        {"encrypt --security-level 0", "--security-level needs a level"},
        {"encrypt --security-level 32768", "--security-level"},
        {"encrypt --security-level x", "not 'x'"},
        {"encrypt --cut-keytext 0", "--cut-keytext"},
        {"encrypt --cut-keytext -3", "--cut-keytext"},
        {"encrypt --permutations 40000", "--permutations"},
        {"encrypt --keyfile k --keyfile-skip 16777217", "--keyfile-skip"},
        {"encrypt --keyfile-skip 3", "need --keyfile"},
        {"encrypt --keyfile-for-fontstring-only", "need --keyfile"},
        {"encrypt --keyfile k --random-keyfile-characters 5", "keys tapped at the screen"},
        {"encrypt --no-resident-keytext --add-keytext f", "after --no-resident-keytext"},
        {"encrypt --no-fontstring --keystring-for-fontstring-only", "always built"},
        {"encrypt --no-fontstring --permutations 4", "--permutations with --no-fontstring"},
        {"encrypt --no-passwords --passwords-file p", "one way only"},
        {"encrypt --passwords-fd 3 --passwords-fd 4", "one way only"},
        {"encrypt --wipe-input", "--wipe-input needs an input file"},
        {"encrypt --quiet=yes", "--quiet takes no value"},
        {"encrypt --keyfile=", "--keyfile needs a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string problem = parseCommandLine(words(c.arguments)).problem;
        // Arguments that were wrongly accepted leave the problem empty, and no fragment is found
        // in an empty text, so they fail here too.
        EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
    }
}

TEST(CommandLinePasswords, AreTheBytesTheLineEditorTakesWhenTheyAreTyped) {
    const char* saved = std::getenv("LC_ALL");
    // Copied before the variable is set, because setenv may invalidate the text that getenv
    // pointed to.
    const std::string before = saved ? saved : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // ASCII characters keep their bytes; the cases after it are those where UTF-8 and code page
    // 437 differ.
    EXPECT_EQ(passwordsAsTyped("open sesame"), Bytes("open sesame"));
    // The code page 437 bytes of the characters typed: e acute is 130.
    EXPECT_EQ(passwordsAsTyped("caf\xc3\xa9"), Bytes("caf\x82"));
    EXPECT_EQ(passwordsAsTyped("\xe2\x96\x91"), Bytes("\xb0"));  // light shade
    EXPECT_EQ(passwordsAsTyped("\xe2\x82\xac"), std::nullopt);   // no euro sign
    EXPECT_EQ(passwordsAsTyped("\xc3"), std::nullopt);           // cut short
    // The limit is tried from both sides: 255 bytes are taken whole, and one more gives nothing
    // rather than a shortened password.
    EXPECT_EQ(passwordsAsTyped(std::string(255, 'p'))->size(), 255u);
    EXPECT_EQ(passwordsAsTyped(std::string(256, 'p')), std::nullopt);
    // A variable that was unset is unset again instead of being left empty, so that tests run
    // later in this process find the environment as it was.
    if (saved)
        ::setenv("LC_ALL", before.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

// The check line the command line prints is the one the dialogue shows
// after the same passwords, and leaves the same key.
TEST(CommandLinePasswords, TheCheckLineIsTheDialogues) {
    // The passwords are 3, 11, 65 and 201 characters long, all within the 255 bytes the line
    // editor takes, and none holds a brace, which the key script uses for names such as {Enter}.
    for (const std::string& passwords : {std::string("abc"), std::string("open sesame"),
                                         std::string(65, 'A'), std::string(200, '~') + "x"}) {
        SCOPED_TRACE(passwords);
        testing::DialogueJob t(passwords + "{Enter}{Enter}");
        // An assertion that ends the test: the screen and the key sum are worth comparing only if
        // the dialogue got from the passwords to the keystring length.
        ASSERT_EQ(t.runLines(line::passwords, {line::keystringLength}), line::keystringLength);
        // Worked out directly from the text, with no dialogue involved, to be held against what
        // the typed keys left behind.
        const PasswordSums sums = passwordSums(passwords);
        EXPECT_THAT(t.screen(), testkit::HasRow(checkLineText(sums) + " (R)edo?"));
        // The row on the screen is only text, so the key sum in the job's state is compared
        // separately.
        EXPECT_EQ(t.job.state.keySum.value(), sums.keySum.value());
    }
}

}  // namespace
}  // namespace sorvek
