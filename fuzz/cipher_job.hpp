// What the two cipher targets share: key material taken from the input, and
// one run of the cipher loop set up as the program's run sets it up, on the
// script back end, between files in a directory of the fuzzer's own.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "platform/program_exit.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/transform.hpp"
#include "sorvek/job/job_test_support.hpp"

namespace fuzzing {

// Every key source the key step has, each switched on or off by the input.
struct KeyMaterial {
    int autokey = 0, prng = 0, level = 1, keySum = 0;
    std::string keystring;
    int keystringLength = 0;
    std::string fontString;  // "" or a permutation of the 95 characters
    std::string keyfile;     // "" = none; any bytes
    int skip = 0;

    explicit KeyMaterial(Input& in) {
        const std::uint8_t on = in.byte();
        autokey = on & 1;
        prng = on >> 1 & 1;
        // Mostly a few steps per symbol; now and then many.
        level = (on & 0xC0) == 0xC0 ? 1 + static_cast<int>(in.below(1000))
                                    : 1 + static_cast<int>(in.below(9));
        keySum = static_cast<int>(in.bits(14));
        if (on & 8) {
            for (unsigned n = 1 + in.below(60); n > 0; --n)
                keystring += static_cast<char>(32 + in.below(95));
            keystringLength =
                1 + static_cast<int>(in.below(static_cast<unsigned>(keystring.size())));
        }
        if (on & 16) {
            for (int c = 32; c <= 126; ++c) fontString += static_cast<char>(c);
            for (std::size_t i = fontString.size() - 1; i > 0; --i)
                std::swap(fontString[i], fontString[in.below(static_cast<unsigned>(i + 1))]);
        }
        if (on & 32) {
            // Mostly long enough not to be opened again at every step, as
            // a keyfile of a few bytes is.
            const std::string bytes = in.take(1 + in.below(64));
            for (unsigned n = on & 4 ? 1 : 1 + in.below(64); n > 0; --n) keyfile += bytes;
            skip = static_cast<int>(in.below(300));
        }
    }

    // A keyfile of n bytes (up to its first byte 26) is opened again every
    // n steps, an empty one at every step: file system calls each time. The
    // input is kept to a few openings per step of a symbol.
    std::size_t inputLimit() const {
        if (keyfile.empty()) return std::string::npos;
        const std::size_t bytes = keyfile.substr(0, keyfile.find('\x1a')).size();
        return std::max<std::size_t>(8, 4 * bytes);
    }

    std::string describe() const {
        return "autokey " + std::to_string(autokey) + ", generator " + std::to_string(prng) +
               ", level " + std::to_string(level) + ", keySum " + std::to_string(keySum) +
               ", keystring " + std::to_string(keystringLength) + " of \"" + escaped(keystring) +
               "\", fontstring \"" + escaped(fontString) + "\", keyfile \"" + escaped(keyfile) +
               "\" skip " + std::to_string(skip);
    }
};

// The directory the targets write their files in, removed at the end (kept
// alive for that until after every static is gone).
inline const std::string& workDirectory() {
    static const std::string* directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvek-fuzz-XXXXXX").string();
        const auto* made = new std::string(::mkdtemp(pattern.data()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workDirectory(), ignored);
        });
        return made;
    }();
    return *directory;
}

inline std::string workFile(const std::string& name) { return workDirectory() + "/" + name; }

// What a run of the loop left.
struct RunOutcome {
    std::string output;
    double plainCount = 0, cipherCount = 0;
    int plainCheck = 0, keySum = 0;
    bool endedByProgram = false;  // the key script ended the program
    int displayMode = 0;
};

inline int plotWidthFor(int screen) {
    return screen == 2 || screen == 4 || (screen >= 8 && screen <= 12) ? 640 : 320;
}

// Runs the loop from the file `input` to the file `output` as the run does:
// generator at its start, keyfile opened and skipped, the plotting screen
// chosen for displays 3 to 5. `keys` go to the polls of the loop.
inline RunOutcome runLoop(const KeyMaterial& k, bool encrypt, const std::string& input,
                          const std::string& output, int displayMode = 1, int screenMode = 1,
                          const std::string& keys = "") {
    using namespace sorvek;
    testing::TestJob t(keys);
    JobState& s = t.job.state;
    t.job.armErrorTrap();
    t.services.random.reset();
    s.alphabetSize = i16(95);
    s.encryptMode = i16(encrypt);
    s.autokeyAnswer = i16(k.autokey);
    s.prngAnswer = i16(k.prng);
    s.securityLevel = i16(k.level);
    s.keySum = i16(k.keySum);
    s.keytext = k.keystring;
    s.keytextLength = i16(k.keystringLength);
    s.fontString = k.fontString;
    s.displayMode = i16(displayMode);
    RunOutcome outcome;
    if (!k.keyfile.empty()) {
        std::ofstream(workFile("key.bin"), std::ios::binary | std::ios::trunc) << k.keyfile;
        s.keyfileName = workFile("key.bin");
        s.skipCount = static_cast<Single>(k.skip);
        reopenKeyfile(t.job);
        skipKeyfile(t.job);
    }
    s.currentBank = i16(1);
    s.keytextIndex = i16(0);
    s.inFileName = workFile(input);
    s.outFileName = workFile(output);
    t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
    t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
    if (displayMode > 2) {
        s.screenMode = i16(screenMode);
        s.plotWidth = i16(plotWidthFor(screenMode));
        t.services.screens.selectScreen(s.screenMode);
        if (displayMode == 3) drawPlotFrame(t.job);
    }
    try {
        runCipherLoop(t.job);
    } catch (const pc::ProgramExit&) {
        outcome.endedByProgram = true;
    }
    t.services.files.closeAllFiles();
    std::ifstream in(workFile(output), std::ios::binary);
    outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    outcome.plainCount = s.plainCount;
    outcome.cipherCount = s.cipherCount;
    outcome.plainCheck = s.plainCheck.value();
    outcome.keySum = s.keySum.value();
    outcome.displayMode = s.displayMode.value();
    return outcome;
}

inline void writeWorkFile(const std::string& name, const std::string& bytes) {
    std::ofstream(workFile(name), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace fuzzing
