// The cipher loop against a model of its rules, written out here on plain
// integers: over random jobs (every mix of key sources, levels, keyfiles
// with byte 26 in them, inputs across the file buffers' sizes, both
// directions) the loop writes what the model writes and leaves the fields
// as the model leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "sorvek/job/job_test.hpp"
#include "testkit/cipher_run.hpp"

namespace sorvek {
namespace {

using testing::TestJob;
using testkit::printableCharacters;
using testkit::TempDir;

// Model keeps one run's state: the key sum, a keytext and a font that change as they are used, and
// the place in the keyfile. encrypt() and decrypt() ask symbol() for each symbol, symbol()
// advances the key with step(), and counted() runs after each plaintext byte. The state goes on
// from where the last call left it, so a new run needs a new Model.
struct Model {
    bool autokey = false, generator = false;
    int level = 1, keySum = 0, keytextIndex = 0, plainCheck = 0, currentBank = 1;
    std::uint32_t random = RandomGenerator::startValue;
    std::string keytext;
    int keytextLength = 0;
    std::string font;
    std::string keyfile;  // "" = none
    std::size_t keyfileAt = 0;
    int keyfileCycle = 0;
    float keyfilePos = 0, keyfileSize = 0, plainCount = 0, cipherCount = 0;

    // The model at the start of a run with the key material: the keyfile
    // opened and skipped.
    explicit Model(const testkit::KeyMaterial& key)
        : autokey(key.autokey != 0),
          generator(key.generator != 0),
          level(key.level),
          keySum(key.keySum),
          keytext(key.keystring),
          keytextLength(key.keystringLength),
          font(key.fontString),
          keyfile(key.keyfile) {
        if (!keyfile.empty()) {
            reopen();
            skip(key.skip);
        }
    }

    // Positions count from 1. The cast to unsigned matters: a byte above 127 must add a positive
    // code, since a negative key sum would give negative remainders and string indexes.
    static int code(const std::string& s, int position) {
        return static_cast<unsigned char>(s[static_cast<std::size_t>(position - 1)]);
    }
    // A byte 26 ends a pass like the real end of the keyfile, so whatever follows it is not read.
    bool keyfileAtEnd() const { return keyfileAt >= keyfile.size() || keyfile[keyfileAt] == 26; }
    // The first call makes the cycle 1, which is also what tells step() that there is a keyfile.
    // At a later call keyfilePos holds the bytes of the finished pass, so it becomes the size
    // before it is reset. The cycle stops at 32767.
    void reopen() {
        keyfileAt = 0;
        keyfileCycle = std::min(keyfileCycle + 1, 32767);
        keyfileSize = keyfilePos;
        keyfilePos = 0;
    }
    // Skipping may run past the end several times: a skip of 3 in a keyfile of one byte ends in
    // cycle 3.
    void skip(int count) {
        for (int n = 1; n <= count; ++n) {
            if (keyfileAtEnd()) reopen();
            ++keyfileAt;
            keyfilePos += 1;
        }
    }

    // The order of the sources is part of the rules: each one adds to the sum that the ones before
    // it left, and both strings are indexed by that running sum.
    void step() {
        if (autokey) keySum += plainCheck;
        if (generator) {
            // The 32-bit product wraps by itself. Halved and divided by 2^31 the state is below 1,
            // so 0 to 94 is added; a state of 2^31 adds 47.
            random = 134775813u * random + 1u;
            keySum += static_cast<int>(static_cast<long double>(random >> 1) / 2147483648.0L * 95);
        }
        if (keyfileCycle != 0) {
            if (keyfileAtEnd()) reopen();
            keySum += static_cast<unsigned char>(keyfile[keyfileAt++]);
            keyfilePos += 1;
        }
        // Two characters are added, the second picked by the sum that already holds the first. The
        // first one's place is then overwritten with a printable character made from the sum, so
        // the keytext changes at each step.
        if (keytextLength != 0) {
            const int i = keytextIndex % keytextLength + 1;
            keySum += code(keytext, i);
            keySum += code(keytext, keySum % keytextLength + 1);
            keytext[static_cast<std::size_t>(i - 1)] = static_cast<char>(keySum % 95 + 32);
        }
        if (!font.empty()) {
            keySum += code(font, keySum % 95 + 1);
            // This expects a font of 95 characters. Character j moves to the end, and the range
            // for j shrinks as keytextIndex grows: with an index of 94 it is 1, so the first
            // character moves.
            const int j = keySum % (95 - keytextIndex % 95) + 1;
            const char t = font[static_cast<std::size_t>(j - 1)];
            font.erase(static_cast<std::size_t>(j - 1), 1);
            font += t;
            keySum += static_cast<unsigned char>(t) + j;
        }
        // The sum is cut to 0 to 8191 only here, after all sources. The index runs from 1 to 16384
        // and then goes back to 1, not 0.
        keySum &= 8191;
        keytextIndex = 1 + (keytextIndex & 16383);
    }
    // The sum left by the previous symbol decides how many steps come first, from 1 to `level`.
    // Taking x from the key is its own inverse, so encrypting and decrypting share this: with a
    // key of 50, 7 gives 43 and 43 gives 7.
    int symbol(int x) {
        const int steps = keySum % level + 1;
        for (int n = 0; n < steps; ++n) step();
        cipherCount += 1;
        return (keySum + 95 - x) % 95;
    }
    // Called after the byte's symbols are made. The autokey thus depends on earlier bytes alone,
    // which a decrypting run knows by then too.
    void counted(int byte) {
        plainCount += 1;
        plainCheck = (byte + plainCheck) % 95;
    }

    std::string encrypt(const std::string& plain) {
        std::string out;
        for (const char c : plain) {
            const int b = static_cast<unsigned char>(c);
            // Space becomes 0, and byte 10 wraps to 234. Bank 1 holds 0 to 90, bank 2 91 to 180,
            // bank 3 181 to 255; the 0 lands in bank 1 because -1 / 90 truncates to 0.
            const int index = (b + 224) & 255;
            const int bank = (index - 1) / 90 + 1;
            // A change of bank costs a symbol of its own, 91 to 93, with its own key steps. Byte
            // 123 has index 91: from bank 1 it is sent as 92, then 1.
            if (bank != currentBank) {
                out += static_cast<char>(32 + symbol(90 + bank));
                currentBank = bank;
            }
            out += static_cast<char>(32 + symbol(index - 90 * (bank - 1)));
            counted(b);
        }
        return out;
    }
    std::string decrypt(const std::string& cipher) {
        std::string out;
        for (const char c : cipher) {
            const int index = (static_cast<unsigned char>(c) + 224) & 255;
            // Bytes outside 32 to 126 are no symbols; they are passed over without moving the key.
            if (index > 94) continue;
            const int x = symbol(index);
            if (x > 90) {
                currentBank = x - 90;
                continue;
            }
            const int b = (32 + x + 90 * (currentBank - 1)) & 255;
            out += static_cast<char>(b);
            counted(b);
        }
        return out;
    }
};

TEST(CipherLoop, WritesWhatTheRulesGiveOverRandomJobs) {
    // The fixed seed repeats the same random numbers at each run, so the trial number in a message
    // finds its job again.
    std::mt19937 random(20261222);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto bytes = [&](int n, bool printable, bool withEnd) {
        std::string b;
        while (static_cast<int>(b.size()) < n) {
            const int c = printable ? 32 + below(95) : below(256);
            if (c != 26 || withEnd) b += static_cast<char>(c);
        }
        return b;
    };

    for (int trial = 0; trial < 60; ++trial) {
        testkit::KeyMaterial key;
        key.autokey = below(2) != 0 ? 1 + below(2) : 0;
        key.generator = below(2) != 0 ? 1 + below(4) : 0;
        key.level = 1 + (below(4) == 0 ? below(40) : below(9));
        // The start may lie above 8191, the most a step leaves behind, and it already decides the
        // step count of the first symbol.
        key.keySum = below(16384);
        if (below(3) != 0) {
            // Keystrings of any bytes: a keytext read from a file has them.
            key.keystring = bytes(1 + below(255), below(2) != 0, true);
            // The length may be shorter than the string; the characters past it are not used and
            // must come out unchanged.
            key.keystringLength = 1 + below(static_cast<int>(key.keystring.size()));
        }
        if (below(3) != 0) {
            key.fontString = printableCharacters();
            std::shuffle(key.fontString.begin(), key.fontString.end(), random);
        }
        if (below(3) != 0) {
            // From a byte to more than a read buffer; a byte 26 ends a pass
            // early, but the first byte must be there to be read.
            const int sizes[] = {1, 2, 1 + below(300), 1 + below(70000)};
            key.keyfile = bytes(sizes[below(4)], false, below(2) != 0);
            if (key.keyfile[0] == 26) key.keyfile[0] = 'k';
            key.skip = below(3) == 0 ? below(5000) : below(static_cast<int>(key.keyfile.size()));
        }
        const int skip = key.skip;
        Model m(key);
        const bool encrypting = below(3) != 0;
        // Inputs across the output's and the input's buffers at times.
        const int length = below(5) == 0 && m.level < 10 ? below(200000) : below(3000);
        // No input has a byte 26, for which the model has no rule as input. Half of the decrypted
        // inputs use other bytes too, so that the passing over of non-symbols is met.
        const std::string input =
            encrypting ? bytes(length, false, false) : bytes(length, below(2) != 0, false);

        TempDir dir;
        dir.write("in.bin", input);
        TestJob t;
        JobState& s = t.job.state;
        const testkit::CipherSetup setup =
            testkit::cipherSetup(key, encrypting, dir.file("key.bin"));
        testkit::runCipher(t.job, setup, dir.file("in.bin"), dir.file("out.bin"));

        const std::string expected = encrypting ? m.encrypt(input) : m.decrypt(input);
        const std::string job =
            "trial " + std::to_string(trial) + ": " + (encrypting ? "encrypting " : "decrypting ") +
            std::to_string(length) + " bytes, level " + std::to_string(m.level) + ", keystring " +
            std::to_string(m.keytextLength) + ", font " + std::to_string(!m.font.empty()) +
            ", keyfile " + std::to_string(m.keyfile.size()) + " skip " + std::to_string(skip);
        // Once the output differs the fields would differ as well, so this one stops the test,
        // while the checks after it all report.
        ASSERT_EQ(dir.read("out.bin"), expected) << job;
        EXPECT_EQ(s.keySum.value(), m.keySum) << job;
        EXPECT_EQ(s.keytextIndex.value(), m.keytextIndex) << job;
        EXPECT_EQ(s.plainCheck.value(), m.plainCheck) << job;
        EXPECT_EQ(s.currentBank.value(), m.currentBank) << job;
        EXPECT_EQ(s.keytext, m.keytext) << job;
        EXPECT_EQ(s.fontString, m.font) << job;
        EXPECT_EQ(t.services.random.state(), m.random) << job;
        EXPECT_EQ(s.keyfileCycle.value(), m.keyfileCycle) << job;
        EXPECT_EQ(s.keyfilePos, m.keyfilePos) << job;
        EXPECT_EQ(s.keyfileSize, m.keyfileSize) << job;
        EXPECT_EQ(s.plainCount, m.plainCount) << job;
        EXPECT_EQ(s.cipherCount, m.cipherCount) << job;
        EXPECT_TRUE(t.recorder.taken.empty()) << job;
        EXPECT_EQ(s.currentLine.value(), 1) << job;
    }
}

}  // namespace
}  // namespace sorvek
