// The whole sorvek process against a bare C loop of the same run
// (bare_cipher.c), side by side: each iteration starts sorvek's dialogue
// (script back end, display B, a plaintext file of 8 MiB by default), then
// the same job on sorvek's command line (sorvek encrypt with the options of
// the same answers), then the bare loop, then the fair loop (fair_cipher.c:
// the bare loop with remainders by multiplication and whole-file reads), and
// the ratios are taken run by run, so that a machine whose speed drifts
// moves all four. The first iteration of every case must give the same
// ciphertext byte for byte four times, or the case fails.
//
// The bare loop starts from the key material sorvek holds when its run
// begins. That comes from sorvek's own dialogue, carried out here in-process
// with the same key script up to the run, where its state is written out.
//
//     cipher_ratio_bench [--pairs=N] [--plaintext-kib=N] [--prepare=DIR]
//                        [benchmark flags]
//
// --prepare=DIR only writes the cases into DIR and prints the four commands
// of each, for timing them with another tool (or profiling one of them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_pairs.hpp"
#include "platform/script/script_backend.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "sorvek/services/settings.hpp"
#include "testkit/answers.hpp"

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
    // A short keyfile against a long one: read again from memory, the short
    // one should cost about what the long one does.
    {"level3_16_byte_keyfile", 3, true, 16, 0},
    {"level3_64_kib_keyfile", 3, true, 65536, 0},
};

int pairs = 5;
bool failed = false;
int plaintextKib = 8 * 1024;

// The answers of a job: E, the plaintext file, the keytext, the keyfile,
// the ciphertext file, the options, display B, the passwords, the keystring
// and fontstring questions, three permutations; after the run a key, then
// no overwriting and no rerun.
std::string keyScript(const Case& c) {
    testkit::SorvekAnswers a;
    a.mode = "E";
    a.input = "plain.bin{Enter}";
    a.display = "B";
    a.afterRun = "{Enter}";
    if (!c.everySource) {
        // No key source at all: no keytext, no passwords, no fontstring.
        a.keytextMenu = "N";
        a.passwords = "{Enter}";
        a.redo.reset();
        a.keystringFontOnly.reset();
        a.permutations.reset();
        a.noFontstring = "N";
        return a.script();
    }
    a.withKeyfile("key.bin", "100");
    a.autokey = "N";
    a.generator = "U";
    a.security = std::to_string(c.level) + "{Enter}";
    a.passwords = "benchmark passwords{Enter}";
    a.overwriteKeyfile = "{Enter}";
    return a.script();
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
            std::ostringstream out;
            out << "encrypt " << s.encryptMode.value() << "\nlevel " << s.securityLevel.value()
                << "\nkeysum " << s.keySum.value() << "\nautokey " << s.autokeyAnswer.value()
                << "\nprng " << s.prngAnswer.value() << "\nrandom " << j.services.random.state()
                << "\nkeytext " << hex(s.keytext) << "\nkeytextlength " << s.keytextLength.value()
                << "\nfontstring " << hex(s.fontString) << "\nkeyfile "
                << (s.keyfileCycle.value() != 0 ? s.keyfileName : "-") << "\nskip " << s.skipCount
                << "\ninput " << s.inFileName << "\noutput ";
            std::ofstream("bare.state") << out.str() << "bare.txt\n";
            std::ofstream("fair.state") << out.str() << "fair.txt\n";
            written = true;
            throw pc::ProgramExit{0, ""};
        };
        try {
            sorvek::runJobLoop(job, lines);
        } catch (const pc::ProgramExit&) {}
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
    writeFile(dir / "passwords", "benchmark passwords\n");
    writeRunState(dir, keyScript(c), resident);
}

// The same job on the command line: the options of the key script's
// answers (display B is the command line's own), into command.txt.
std::vector<std::string> commandLine(const Case& c) {
    std::vector<std::string> argv = {SORVEK_PROGRAM, "encrypt", "--quiet"};
    if (!c.everySource) {
        argv.insert(argv.end(), {"--no-resident-keytext", "--no-passwords", "--no-fontstring"});
    } else {
        argv.insert(argv.end(), {"--keyfile", "key.bin", "--keyfile-skip", "100",
                                 "--checksum-feedback", "--generator", "--security-level",
                                 std::to_string(c.level), "--passwords-file", "passwords"});
    }
    argv.insert(argv.end(), {"-o", "command.txt", "plain.bin"});
    return argv;
}

// Each iteration runs the dialogue's job, the command line's, the bare loop
// and the fair loop, one after the other; the first must give one
// ciphertext four times. The counters: the median ratios of the dialogue to
// the bare loop (ratio_cpu, ratio_wall), of the command line to the bare
// loop (command_ratio_cpu, command_ratio_wall), of the command line to the
// fair loop (command_fair_cpu, command_fair_wall) and of the command line to
// the dialogue (command_per_dialogue_cpu, ..._wall); the median times of
// each.
void compare(benchmark::State& state, const fs::path& dir, const Case& c) {
    const bench::Child dialogue{{SORVEK_PROGRAM}, true, "", 0};
    const bench::Child command{commandLine(c), false, "", 0};
    const bench::Child bare{{BARE_CIPHER_PROGRAM, "bare.state"}, false, "", 0};
    const bench::Child fair{{FAIR_CIPHER_PROGRAM, "fair.state"}, false, "", 0};
    bench::compareRuns(
        state, dir, {{"sorvek", dialogue}, {"command", command}, {"bare", bare}, {"fair", fair}},
        {{"ratio", 0, 2},
         {"command_ratio", 1, 2},
         {"command_fair", 1, 3},
         {"command_per_dialogue", 1, 0}},
        1,
        [&dir] {
            const std::string cipher = readFile(dir / "cipher.txt");
            return cipher.empty() || cipher != readFile(dir / "bare.txt") ||
                           cipher != readFile(dir / "command.txt") ||
                           cipher != readFile(dir / "fair.txt")
                       ? "the dialogue, the command line, the bare and the fair loop give "
                         "different ciphertexts"
                       : "";
        },
        failed);
}

}  // namespace

int main(int argc, char** argv) {
    std::string value, prepareInto;
    if (takeFlag(argc, argv, "--pairs", value)) pairs = std::max(1, std::stoi(value));
    if (takeFlag(argc, argv, "--plaintext-kib", value))
        plaintextKib = std::max(1, std::stoi(value));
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
                      << BARE_CIPHER_PROGRAM << " bare.state'\n  sh -c 'cd " << dir.string()
                      << " && exec " << FAIR_CIPHER_PROGRAM << " fair.state'\n  sh -c 'cd "
                      << dir.string() << " && SORVEK_KEYTEXT_FILE=" << keytextFile << " exec";
            for (const std::string& word : commandLine(c)) std::cout << " " << word;
            std::cout << "'\n";
        }
        return 0;
    }

    const fs::path root =
        fs::temp_directory_path() / ("cipher-ratio-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        const fs::path dir = root / c.name;
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [dir, c, &resident](benchmark::State& state) {
                                         if (!fs::exists(dir / "bare.state"))
                                             prepare(dir, c, resident);
                                         compare(state, dir, c);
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
