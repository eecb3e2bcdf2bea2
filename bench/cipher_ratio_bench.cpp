// The whole sorvek process against a bare C loop of the same run
// (bare_cipher.c), side by side: each iteration starts sorvek (script back
// end, display B, a plaintext file of 8 MiB by default) and then the bare
// loop, and the ratio is taken pair by pair, so that a machine whose speed
// drifts moves both. The first pair of every case must give the same
// ciphertext byte for byte, or the case fails.
//
// The bare loop starts from the key material sorvek holds when its run
// begins. That comes from sorvek's own dialogue, carried out here in-process
// with the same key script up to the run, where its state is written out.
//
//     cipher_ratio_bench [--pairs=N] [--plaintext-kib=N] [--prepare=DIR]
//                        [benchmark flags]
//
// --prepare=DIR only writes the cases into DIR and prints the two commands
// of each, for timing them with another tool (or profiling one of them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_pairs.hpp"
#include "platform/script_backend.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "sorvek/services/settings.hpp"

namespace {

namespace fs = std::filesystem;
using bench::readFile;
using bench::takeFlag;

struct Case {
    std::string name;
    int level;
    bool everySource;  // autokey, generator, keyfile, keystring, fontstring
    int keyfileSize;   // bytes (every source only)
    int plaintextKib;  // 0: the default size
};

const std::vector<Case> cases = {
    {"level1_no_source", 1, false, 0, 0},
    {"level3_every_source", 3, true, 4096, 0},
    {"level9_every_source", 9, true, 4096, 0},
    // A keyfile of one byte is read again at every key step.
    {"level3_one_byte_keyfile", 3, true, 1, 256},
};

int pairs = 5;
bool failed = false;
int plaintextKib = 8 * 1024;

// The answers of a job: E, the plaintext file, the keytext, the keyfile,
// the ciphertext file, the options, display B, the passwords, the keystring
// and fontstring questions, three permutations; after the run a key, then
// no overwriting and no rerun.
std::string keyScript(const Case& c) {
    if (!c.everySource)
        return "Eplain.bin{Enter}N{Enter}cipher.txt{Enter}{Enter}{Enter}{Enter}B{Enter}N"
               "{Enter}{Enter}{Enter}";
    return "Eplain.bin{Enter}{Enter}key.bin{Enter}100{Enter}{Enter}{Enter}cipher.txt{Enter}"
           "NU" + std::to_string(c.level) + "{Enter}B"
           "benchmark passwords{Enter}{Enter}{Enter}{Enter}{Enter}"
           "{Enter}{Enter}{Enter}{Enter}";
}

std::string randomBytes(std::mt19937& random, std::size_t n) {
    std::string bytes;
    bytes.reserve(n);
    while (bytes.size() < n) {
        const char c = static_cast<char>(random() % 256);
        if (c != 26) bytes += c;  // a byte 26 would end the file
    }
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// The dialogue of the key script, in-process, up to the run: the key
// material the run starts from, for the bare loop.
void writeRunState(const fs::path& dir, const std::string& keys, const sorvek::Bytes& resident) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    pc::Machine machine(pc::ScriptBackend::fromText(keys));
    bool written = false;
    {
        sorvek::Services services(machine);
        sorvek::DialogueErrorHandler errorLines;
        sorvek::Job job(services, errorLines);
        sorvek::LineTable lines = sorvek::cipherDialogue(resident);
        lines[66] = [&](sorvek::Job& j) -> int {
            const sorvek::JobState& s = j.state;
            std::ofstream out("bare.state");
            out << "encrypt " << s.encryptMode.value() << "\nlevel " << s.securityLevel.value()
                << "\nkeysum " << s.keySum.value() << "\nautokey " << s.autokeyAnswer.value()
                << "\nprng " << s.prngAnswer.value() << "\nrandom " << j.services.random.state()
                << "\nkeytext " << hex(s.keytext) << "\nkeytextlength "
                << s.keytextLength.value() << "\nfontstring " << hex(s.fontString)
                << "\nkeyfile " << (s.keyfileCycle.value() != 0 ? s.keyfileName : "-")
                << "\nskip " << s.skipCount << "\ninput " << s.inFileName
                << "\noutput bare.txt\n";
            written = true;
            throw pc::ProgramExit{0, ""};
        };
        try {
            sorvek::runJobLoop(job, lines);
        } catch (const pc::ProgramExit&) {
        }
    }
    fs::current_path(before);
    if (!written) throw std::runtime_error("the key script did not reach the run");
}

void prepare(const fs::path& dir, const Case& c, const sorvek::Bytes& resident) {
    fs::create_directories(dir);
    std::mt19937 random(20240611);
    const int kib = c.plaintextKib ? c.plaintextKib : plaintextKib;
    writeFile(dir / "plain.bin", randomBytes(random, static_cast<std::size_t>(kib) * 1024));
    if (c.everySource) writeFile(dir / "key.bin", randomBytes(random, c.keyfileSize));
    writeFile(dir / "keys", keyScript(c));
    writeRunState(dir, keyScript(c), resident);
}

void compare(benchmark::State& state, const fs::path& dir) {
    const bench::Child ours{{SORVEK_PROGRAM}, true, "", 0};
    const bench::Child bare{{BARE_CIPHER_PROGRAM, "bare.state"}, false, "", 0};
    bench::comparePairs(
        state, dir, ours, bare, "sorvek",
        [&]() -> std::string {
            const std::string cipher = readFile(dir / "cipher.txt");
            if (cipher.empty() || cipher != readFile(dir / "bare.txt"))
                return "sorvek and the bare loop give different ciphertexts";
            return "";
        },
        failed);
}

}  // namespace

int main(int argc, char** argv) {
    std::string value, prepareInto;
    if (takeFlag(argc, argv, "--pairs", value)) pairs = std::max(1, std::stoi(value));
    if (takeFlag(argc, argv, "--plaintext-kib", value)) plaintextKib = std::max(1, std::stoi(value));
    takeFlag(argc, argv, "--prepare", prepareInto);

    // Both sides read the same resident keytext, whatever the user's setting.
    const std::string keytextFile = std::string(PORT_SOURCE_DIR) + "/share/sorvek/keytext";
    ::setenv("SORVEK_KEYTEXT_FILE", keytextFile.c_str(), 1);
    const sorvek::Bytes resident = sorvek::loadResidentKeytext({});

    if (!prepareInto.empty()) {
        for (const Case& c : cases) {
            const fs::path dir = fs::absolute(fs::path(prepareInto) / c.name);
            prepare(dir, c, resident);
            std::cout << c.name << ":\n  sh -c 'cd " << dir.string()
                      << " && PCIO_KEYS=keys SORVEK_KEYTEXT_FILE=" << keytextFile << " exec "
                      << SORVEK_PROGRAM << "'\n  sh -c 'cd " << dir.string() << " && exec "
                      << BARE_CIPHER_PROGRAM << " bare.state'\n";
        }
        return 0;
    }

    const fs::path root = fs::temp_directory_path() / ("cipher-ratio-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        const fs::path dir = root / c.name;
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [dir, c, &resident](benchmark::State& state) {
                                         if (!fs::exists(dir / "bare.state")) prepare(dir, c, resident);
                                         compare(state, dir);
                                     })
            ->Iterations(pairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failed ? 1 : 0;
}
