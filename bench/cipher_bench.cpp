// Throughput of the cipher loop: plaintext bytes per second, file to file,
// blank display (and one plotting display), on the script back end (no
// terminal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "sorvek/job/job_test.hpp"
#include "testkit/cipher_run.hpp"

namespace {

using namespace sorvek;
using sorvek::testing::TestJob;
using testkit::TempDir;

constexpr int plaintextSize = 1 << 20;

struct Material {
    TempDir dir;
    std::string font;
    Material() {
        std::mt19937 random(7);
        std::string plain, key;
        while (static_cast<int>(plain.size()) < plaintextSize) {
            const char c = static_cast<char>(random() % 256);
            if (c != 26) plain += c;
        }
        while (key.size() < 4096) {
            const char c = static_cast<char>(random() % 256);
            if (c != 26) key += c;
        }
        dir.write("plain.bin", plain);
        dir.write("key.bin", key);
        font = testkit::printableCharacters();
        std::shuffle(font.begin(), font.end(), random);
    }
};

Material& material() {
    static Material m;
    return m;
}

void encryptOnce(int level, bool autokeyAndGenerator, int display = sorvek::display::blank) {
    Material& m = material();
    TestJob t;
    testkit::CipherSetup k;
    k.level = level;
    k.keySum = 12345;
    k.keystring = "Correct horse battery staple, and then some more key text";
    k.keystringLength = static_cast<int>(k.keystring.size());
    k.fontString = m.font;
    if (autokeyAndGenerator) k.autokey = k.generator = 1;
    k.keyfile = m.dir.file("key.bin");
    k.skip = 100;
    k.display = display;
    testkit::runCipher(t.job, k, m.dir.file("plain.bin"), m.dir.file("cipher.txt"));
    benchmark::DoNotOptimize(t.job.state.keySum);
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

// The key plot: its points, its count and the statistics of the pairs at
// every character.
void BM_CipherLoopKeyPlot(benchmark::State& state) {
    for (auto _ : state) encryptOnce(1, false, sorvek::display::key);
    state.SetBytesProcessed(state.iterations() * plaintextSize);
}
BENCHMARK(BM_CipherLoopKeyPlot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
