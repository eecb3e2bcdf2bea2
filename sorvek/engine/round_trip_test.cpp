// Decrypting a ciphertext with the key material and answers that made it
// gives back every byte of the plaintext.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sorvek/job/job_test.hpp"
#include "testkit/cipher_run.hpp"

namespace sorvek {
namespace {

using testing::TestJob;
using testkit::printableCharacters;
using testkit::TempDir;

using KeySetup = testkit::KeyMaterial;

// Runs the loop from `input` to `output` as the run sets it up.
void run(const TempDir& dir, const KeySetup& k, bool encrypt, const std::string& input,
         const std::string& output) {
    // A new job for each call, so the decryption gets nothing from the encrypting run but what is
    // in the files.
    TestJob t;
    testkit::runCipher(t.job, testkit::cipherSetup(k, encrypt, dir.file("key.bin")),
                       dir.file(input), dir.file(output));
}

TEST(RoundTrip, DecryptionGivesBackEveryByte) {
    // The seed is fixed, so a trial that fails comes back on the next run.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1; n must be at least 1, as it is the divisor.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A 26 is drawn again rather than kept, so the result has exactly n bytes.
    auto bytes = [&](int n, bool printable) {
        std::string b;
        while (static_cast<int>(b.size()) < n) {
            const int c = printable ? 32 + below(95) : below(256);
            if (c != 26) b += static_cast<char>(c);
        }
        return b;
    };

    for (int trial = 0; trial < 80; ++trial) {
        KeySetup k;
        k.autokey = below(3);
        // 0 in half of the trials, otherwise 1 to 4.
        k.generator = below(2) * (1 + below(4));
        k.level = 1 + below(9);
        k.keySum = below(16384);
        if (below(2)) {
            k.keystring = bytes(1 + below(60), true);
            k.keystringLength = 1 + below(static_cast<int>(k.keystring.size()));
        }
        if (below(2)) {
            k.fontString = printableCharacters();
            std::shuffle(k.fontString.begin(), k.fontString.end(), random);
        }
        if (below(2)) {
            // Bytes 26 inside end a pass early; the first byte must be read.
            k.keyfile = bytes(1 + below(40), false);
            if (below(3) == 0) k.keyfile[below(static_cast<int>(k.keyfile.size()))] = 26;
            if (k.keyfile[0] == 26) k.keyfile[0] = 'k';
            // Half of the skips fall inside the keyfile; the others reach 199, past the end of its
            // 40 bytes at most.
            k.skip = below(2) ? below(static_cast<int>(k.keyfile.size())) : below(200);
        }
        std::string plaintext;
        // A 26 would end the input there and cut the result short. It is dropped without a new
        // draw, and n may be 0, so an empty plaintext is possible.
        for (int n = below(1500); n > 0; --n) {
            const int c = below(256);
            if (c != 26) plaintext += static_cast<char>(c);
        }

        TempDir dir;
        dir.write("plain.bin", plaintext);
        run(dir, k, true, "plain.bin", "cipher.txt");
        run(dir, k, false, "cipher.txt", "back.bin");

        const std::string ciphertext = dir.read("cipher.txt");
        // Each symbol is 0 to 94 and is written as 32 plus itself, so no 26 can stop the
        // decryption early.
        ASSERT_TRUE(std::all_of(ciphertext.begin(), ciphertext.end(), [](char c) {
            return c >= 32 && c <= 126;
        })) << k.describe();
        // A change of bank costs one more symbol: byte 200 has index 168, so bank 2 and residue
        // 78, and after bank 1 it is written as 92, then 78.
        ASSERT_GE(ciphertext.size(), plaintext.size()) << k.describe();
        ASSERT_EQ(dir.read("back.bin"), plaintext) << k.describe();
    }
}

}  // namespace
}  // namespace sorvek
