#include "sorvek/engine/transform.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sorvek/job/job_test.hpp"
#include "testkit/screen_matchers.hpp"
#include "testkit/cipher_run.hpp"

namespace sorvek {
namespace {

using testing::TestJob;
using testkit::RowsAre;
using testkit::TempDir;

// With no source switched on the key step only masks keySum, so every symbol
// is the fixed reflection x -> (key + 95 - x) mod 95.
constexpr int fixedKey = 1000;

int reflect(int x) { return (fixedKey + 95 - x) % 95; }

std::vector<int> symbolsOf(const std::string& ciphertext) {
    std::vector<int> symbols;
    for (unsigned char c : ciphertext) symbols.push_back(reflect(c - 32));
    return symbols;
}

std::string ciphertextOf(const std::vector<int>& symbols) {
    std::string text;
    for (int x : symbols) text += static_cast<char>(32 + reflect(x));
    return text;
}

void fixedKeyJob(Job& job, bool encrypt) {
    JobState& s = job.state;
    s.encryptMode = i16(encrypt ? 1 : 0);
    s.securityLevel = i16(3);  // with a fixed key the level changes nothing
    s.keySum = i16(fixedKey);
    s.displayMode = i16(display::blank);
    s.currentBank = i16(1);
}

// The same as a run's set-up.
testkit::CipherSetup fixedKeySetup(bool encrypt) {
    testkit::CipherSetup k;
    k.encrypt = encrypt;
    k.level = 3;
    k.keySum = fixedKey;
    return k;
}

// Runs the loop file to file, set up as a run; gives the output file's bytes.
std::string runFiles(TestJob& t, const TempDir& dir, const std::string& input,
                     const testkit::CipherSetup& k) {
    testkit::runCipher(t.job, k, dir.write("in.txt", input), dir.file("out.txt"));
    return dir.read("out.txt");
}

TEST(CipherLoop, EncryptsBytesAsBankCodesAndResidues) {
    struct Case {
        std::string plaintext;
        std::vector<int> symbols;
    };
    const Case cases[] = {
        // The bank codes 91 to 93 go before the first byte of another bank.
        {"a{\r\nb", {65, 92, 1, 93, 57, 54, 91, 66}},
        {" ", {0}},
        {"z \x7f", {90, 0, 92, 5}},
        {std::string("\xd5\xff\x00\x1f", 4), {93, 1, 43, 44, 75}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestJob t;
        const std::string ciphertext = runFiles(t, dir, c.plaintext, fixedKeySetup(true));
        EXPECT_EQ(symbolsOf(ciphertext), c.symbols) << c.plaintext;
        const JobState& s = t.job.state;
        EXPECT_EQ(s.plainCount, Single(c.plaintext.size()));
        EXPECT_EQ(s.cipherCount, Single(c.symbols.size()));
        int bankCodes = 0, check = 0;
        for (int x : c.symbols) bankCodes += x > 90;
        for (unsigned char b : c.plaintext) check = (check + b) % 95;
        EXPECT_EQ(s.cipherCount - s.plainCount, Single(bankCodes));
        EXPECT_EQ(s.plainCheck.value(), check);
    }
}

TEST(CipherLoop, DecryptsSymbolsBackToBytes) {
    struct Case {
        std::string ciphertext;
        std::string plaintext;
        int symbols;  // counted in cipherCount
    };
    const std::string example = ciphertextOf({65, 92, 1, 93, 57, 54, 91, 66});
    const Case cases[] = {
        {example, "a{\r\nb", 8},
        // Bytes outside 32..126 are no symbols: dropped, counted nowhere.
        {"\r\n" + example.substr(0, 3) + std::string("\x7f\x00\xff\n", 4) + example.substr(3) +
             "\r\n",
         "a{\r\nb", 8},
        // Symbol 94 selects bank 4: r decodes to (r + 302) AND 255.
        {ciphertextOf({94, 10, 0, 90}), std::string("8.\x88", 3), 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestJob t;
        EXPECT_EQ(runFiles(t, dir, c.ciphertext, fixedKeySetup(false)), c.plaintext);
        EXPECT_EQ(t.job.state.cipherCount, Single(c.symbols));
        EXPECT_EQ(t.job.state.plainCount, Single(c.plaintext.size()));
    }
}

TEST(CipherLoop, TypedPlaintextAddsLineFeedAfterEnterAndEndsAtEsc) {
    TempDir dir;
    TestJob t("ab{Enter}c{Esc}");
    fixedKeyJob(t.job, true);
    JobState& s = t.job.state;
    s.outFileName = dir.file("out.txt");
    t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
    runCipherLoop(t.job);
    t.services.files.closeAllFiles();
    EXPECT_EQ(symbolsOf(dir.read("out.txt")), (std::vector<int>{65, 66, 93, 57, 54, 91, 67}));
    EXPECT_EQ(s.plainCount, 5);
    EXPECT_EQ(s.plainCheck.value(), ('a' + 'b' + 13 + 10 + 'c') % 95);
    EXPECT_TRUE(t.backend->atEnd());
}

TEST(CipherLoop, PlaintextDisplayEchoesEveryCharacterWithoutPolledKey) {
    TempDir dir;
    TestJob t;
    testkit::CipherSetup k = fixedKeySetup(false);
    k.display = display::plaintext;
    runFiles(t, dir, ciphertextOf({40, 41, 93, 57, 54, 91, 42}), k);
    EXPECT_THAT(t.screen(), RowsAre((std::vector<std::string>{"HI", "", "J"})));
}

TEST(CipherLoop, EscPolledDuringFileInputEndsBeforeTheNextByte) {
    TempDir dir;
    TestJob t("{poll 2}{Esc}");
    // The third byte needs a bank code; both its symbols are written.
    const std::string ciphertext = runFiles(t, dir, "ab{cd", fixedKeySetup(true));
    EXPECT_EQ(symbolsOf(ciphertext), (std::vector<int>{65, 66, 92, 1}));
    EXPECT_EQ(t.job.state.plainCount, 3);
}

TEST(CipherLoop, TellsWhetherTheInputWasReadToItsEnd) {
    // A file that cannot be read (the memory of this process at address 0
    // gives EIO) or an output that takes no more ends the loop after one
    // error, instead of enciphering the last byte again for ever.
    struct Case {
        const char* name;
        std::string keys, input, output;
        bool ended;
        std::vector<testing::RecordingHandler::Taken> errors;
        int plainTotal;
    };
    const std::string text(20000, 'p');
    const Case cases[] = {
        {"read to its end", "", text, "out.txt", true, {}, 20000},
        {"ESC polled", "{poll 2}{Esc}", text, "out.txt", false, {}, 3},
        {"input unreadable", "", "/proc/self/mem", "out.txt", false, {{72, 1}}, 0},
        // The write that does not fit the buffer any more fails.
        {"output full", "", text, "/dev/full", false, {{61, 5}}, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TestJob t(c.keys);
        t.job.armErrorTrap();
        fixedKeyJob(t.job, true);
        JobState& s = t.job.state;
        s.inFileName = c.input.front() == '/' ? c.input : dir.write("in.txt", c.input);
        s.outFileName = c.output.front() == '/' ? c.output : dir.file(c.output);
        t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
        t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
        EXPECT_EQ(runCipherLoop(t.job), c.ended);
        EXPECT_EQ(t.recorder.taken, c.errors);
        EXPECT_EQ(s.plainTotal, std::uint64_t(c.plainTotal));
        EXPECT_EQ(s.plainCount, Single(c.plainTotal));
    }
}

TEST(CipherLoop, SecurityLevelSetsStepsPerSymbol) {
    // Only the keystring is on: every step advances keytextIndex once.
    struct Case {
        int level, keySum;
    };
    for (const Case c : {Case{1, 500}, Case{7, 500}, Case{9, 16383}}) {
        TempDir dir;
        TestJob t;
        testkit::CipherSetup k = fixedKeySetup(true);
        k.level = c.level;
        k.keySum = c.keySum;
        k.keystring = "Q";
        k.keystringLength = 1;
        runFiles(t, dir, "x", k);
        const JobState& s = t.job.state;
        // 500 mod 7 = 3, 16383 mod 9 = 3.
        const int expected = c.level == 1 ? 1 : 4;
        EXPECT_EQ(s.keytextIndex.value(), expected) << c.level;
    }
}

}  // namespace
}  // namespace sorvek
