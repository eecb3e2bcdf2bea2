// What the two cipher targets share: key material taken from the input, and
// one run of the cipher loop set up as the program's run sets it up, on the
// script back end, between files in a directory of the fuzzer's own.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "platform/model/program_exit.hpp"
#include "sorvek/job/job_test.hpp"
#include "testkit/cipher_run.hpp"
#include "testkit/files.hpp"
#include "testkit/process.hpp"

namespace fuzzing {

// Every key source the key step has, each switched on or off by the input.
struct KeyMaterial : testkit::KeyMaterial {
    explicit KeyMaterial(Input& in) {
        const std::uint8_t on = in.byte();
        autokey = on & 1;
        generator = on >> 1 & 1;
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
};

inline std::string workFile(const std::string& name) { return workDirectory() + "/" + name; }

inline void writeWorkFile(const std::string& name, const std::string& bytes) {
    testkit::writeFile(workFile(name), bytes);
}

// What a run of the loop left.
struct RunOutcome {
    std::string output;
    double plainCount = 0, cipherCount = 0;
    int plainCheck = 0, keySum = 0;
    bool endedByProgram = false;  // the key script ended the program
    int displayMode = sorvek::display::plaintext;
};

// Runs the loop from the file `input` to the file `output` as the run does
// (testkit/cipher_run.hpp). `keys` go to the polls of the loop.
inline RunOutcome runLoop(const KeyMaterial& k, bool encrypt, const std::string& input,
                          const std::string& output, int displayMode = sorvek::display::blank,
                          int screenMode = 1, const std::string& keys = "") {
    using namespace sorvek;
    testing::TestJob t(keys);
    JobState& s = t.job.state;
    t.job.armErrorTrap();
    s.alphabetSize = alphabetSymbols;
    testkit::CipherSetup setup = testkit::cipherSetup(k, encrypt, workFile("key.bin"));
    setup.display = displayMode;
    setup.screen = screenMode;
    RunOutcome outcome;
    try {
        testkit::runCipher(t.job, setup, workFile(input), workFile(output));
    } catch (const pc::ProgramExit&) {
        outcome.endedByProgram = true;
        t.services.files.closeAllFiles();
    }
    outcome.output = testkit::readFile(workFile(output));
    outcome.plainCount = s.plainCount;
    outcome.cipherCount = s.cipherCount;
    outcome.plainCheck = s.plainCheck.value();
    outcome.keySum = s.keySum.value();
    outcome.displayMode = s.displayMode.value();
    return outcome;
}

}  // namespace fuzzing
