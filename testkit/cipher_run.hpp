// One run of the cipher loop, set up as the program's run sets it up, for
// the tests, the fuzz targets and the benchmarks of the cipher: the
// generator at its start, the keyfile opened and skipped, the input and the
// output opened, the pixel screen chosen for a plotting display. The job
// comes from the caller (a TestJob on the script back end, say).
#pragma once
#include <string>

#include "sorvek/engine/display_table.hpp"
#include "sorvek/job/job.hpp"

namespace testkit {

struct CipherSetup {
    bool encrypt = true;
    int autokey = 0, generator = 0;  // the answers (0: off)
    int level = 1;                   // the security level
    int keySum = 0;
    std::string keystring;  // the keystring as keytext, and how much of it is used
    int keystringLength = 0;
    std::string fontString;  // "" or a permutation of the 95 characters
    std::string keyfile;     // its path; "" = none
    double skip = 0;         // characters of the keyfile skipped
    int display = sorvek::display::blank;
    int screen = 1;  // the pixel screen of a plotting display
};

// The key material and answers of a run with the keyfile as its bytes, for
// tests that make their own: every key source the key step has.
struct KeyMaterial {
    int autokey = 0, generator = 0;  // the answers (0: off)
    int level = 1;
    int keySum = 0;
    std::string keystring;  // as keytext, and how much of it is used
    int keystringLength = 0;
    std::string fontString;  // "" or a permutation of the 95 characters
    std::string keyfile;     // its bytes; "" = none
    int skip = 0;            // characters of the keyfile skipped

    // The material in a line, for a failure's message.
    std::string describe() const;
};

// The set-up of a run with the material, its keyfile written to
// `keyfilePath` (when it has one).
CipherSetup cipherSetup(const KeyMaterial& key, bool encrypt, const std::string& keyfilePath);

// Sets the job up for a run from the file `input` to the file `output`.
void setUpCipherRun(sorvek::Job& job, const CipherSetup& setup, const std::string& input,
                    const std::string& output);
// Sets up, runs the loop and closes the files; gives what the loop gives
// (whether the input ended). A ProgramExit of the loop (the key script
// ended) goes to the caller, with the files left open.
bool runCipher(sorvek::Job& job, const CipherSetup& setup, const std::string& input,
               const std::string& output);

// The alphabet in code order.
inline std::string printableCharacters() {
    std::string s;
    for (int c = 32; c <= 126; ++c) s += static_cast<char>(c);
    return s;
}

}  // namespace testkit
