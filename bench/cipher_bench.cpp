// Throughput of the cipher loop: plaintext bytes per second, file to file,
// blank display, on the script back end (no terminal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/transform.hpp"
#include "sorvek/job/job_test_support.hpp"

namespace {

using namespace sorvek;
using sorvek::testing::TempDir;
using sorvek::testing::TestJob;

constexpr int plaintextSize = 1 << 20;

// Input files and fontstring shared by both benchmarks. The fixed seed gives the same plaintext
// and key bytes in every run.
struct Material {
    TempDir dir;
    std::string font;
    Material() {
        std::mt19937 random(7);
        std::string plain, key;
        while (static_cast<int>(plain.size()) < plaintextSize) {
            const char c = static_cast<char>(random() % 256);
            // A byte 26 would end the file for reading, and fewer than plaintextSize bytes would
            // be enciphered.
            if (c != 26) plain += c;
        }
        while (key.size() < 4096) {
            const char c = static_cast<char>(random() % 256);
            if (c != 26) key += c;
        }
        dir.write("plain.bin", plain);
        dir.write("key.bin", key);
        font = sorvek::testing::printableCharacters();
        std::shuffle(font.begin(), font.end(), random);
    }
};

Material& material() {
    static Material m;
    return m;
}

// Everything here is timed, including the key setup and the opening and closing of files. A new
// job each time keeps one iteration's key state out of the next.
void encryptOnce(int level, bool autokeyAndGenerator) {
    Material& m = material();
    TestJob t;
    JobState& s = t.job.state;
    s.encryptMode = i16(1);
    s.securityLevel = i16(level);
    // At level 9, by the rule in bare_cipher.c, 12345 % 9 = 6 extra steps, so seven key steps
    // precede the first symbol.
    s.keySum = i16(12345);
    s.displayMode = i16(1);
    s.keytext = "Correct horse battery staple, and then some more key text";
    s.keytextLength = i16(static_cast<int>(s.keytext.size()));
    s.fontString = m.font;
    if (autokeyAndGenerator) {
        s.autokeyAnswer = i16(1);
        s.prngAnswer = i16(1);
    }
    s.keyfileName = m.dir.file("key.bin");
    s.skipCount = 100;
    // The name and skip count must be set by now. The loop needs over a million key bytes, so the
    // 4096-byte keyfile is read through many times.
    reopenKeyfile(t.job);
    skipKeyfile(t.job);
    s.currentBank = i16(1);
    s.keytextIndex = i16(0);
    s.inFileName = m.dir.file("plain.bin");
    s.outFileName = m.dir.file("cipher.txt");
    t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
    t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
    runCipherLoop(t.job);
    t.services.files.closeAllFiles();
    benchmark::DoNotOptimize(s.keySum);
}

// Keystring, fontstring and keyfile on.
void BM_CipherLoopLevel1(benchmark::State& state) {
    for (auto _ : state) encryptOnce(1, false);
    // Plaintext bytes are counted; the ciphertext is longer, since each change of bank adds a
    // symbol.
    state.SetBytesProcessed(state.iterations() * plaintextSize);
}
BENCHMARK(BM_CipherLoopLevel1)->Unit(benchmark::kMillisecond);

// Every source on, up to nine key steps per symbol.
void BM_CipherLoopLevel9(benchmark::State& state) {
    for (auto _ : state) encryptOnce(9, true);
    state.SetBytesProcessed(state.iterations() * plaintextSize);
}
BENCHMARK(BM_CipherLoopLevel9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
