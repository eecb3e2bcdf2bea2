/*
 * Runs the cipher loop without its dialogue by writing the answers straight into the job's state.
 * Key material made by a test passes through cipherSetup(), which puts the keyfile's bytes on
 * disk; runCipher() then has setUpCipherRun() fill the state and open the files, runs the loop and
 * closes them. The order inside the set-up matters, because its helpers take nothing but the job
 * and work from what is already stored there.
 */
#include "testkit/cipher_run.hpp"

#include "sorvek/dialogue/options.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/transform.hpp"
#include "testkit/files.hpp"

namespace testkit {

using namespace sorvek;

void setUpCipherRun(Job& job, const CipherSetup& k, const std::string& input,
                    const std::string& output) {
    JobState& s = job.state;
    // A job used for several runs gets its generator put back each time, so the results do not
    // depend on the runs before.
    job.services.random.reset();
    s.encryptMode = i16(k.encrypt);
    s.autokeyAnswer = i16(k.autokey);
    s.prngAnswer = i16(k.generator);
    s.securityLevel = i16(k.level);
    s.keySum = i16(k.keySum);
    s.keytext = k.keystring;
    s.keytextLength = i16(k.keystringLength);
    s.fontString = k.fontString;
    s.displayMode = i16(k.display);
    // The name and the skip count are stored before the two calls, which are given only the job,
    // and the keyfile is opened before it is skipped.
    if (!k.keyfile.empty()) {
        s.keyfileName = k.keyfile;
        s.skipCount = static_cast<Single>(k.skip);
        reopenKeyfile(job);
        skipKeyfile(job);
    }
    s.currentBank = i16(1);
    s.keytextIndex = i16(0);
    s.inFileName = input;
    s.outFileName = output;
    job.services.files.openFile(fileNumber::input, s.inFileName, FileMode::forInput);
    job.services.files.openFile(fileNumber::output, s.outFileName, FileMode::forOutput);
    // A text display leaves the screen fields alone. For a pixel display the mode and the plot
    // width are stored and the screen selected before the frame is drawn, and only a correlating
    // kind gets the frame.
    const DisplayKind& kind = displayKind(k.display);
    if (kind.pixelScreen) {
        s.screenMode = i16(k.screen);
        s.plotWidth = i16(plotWidthFor(k.screen));
        job.services.screens.selectScreen(s.screenMode);
        if (kind.correlates) drawPlotFrame(job);
    }
}

std::string KeyMaterial::describe() const {
    auto escaped = [](const std::string& bytes) {
        static const char hex[] = "0123456789abcdef";
        std::string out;
        for (const char c : bytes) {
            // Without the unsigned type a byte above 127 could be negative and index outside the
            // hex digits. Byte 10, for example, comes out as \x0a: 10 >> 4 is 0 and 10 & 15 is 10,
            // the digit 'a'.
            const auto b = static_cast<unsigned char>(c);
            if (b >= 32 && b < 127 && b != '\\' && b != '"')
                out += c;
            else
                out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        }
        return out;
    };
    return "autokey " + std::to_string(autokey) + ", generator " + std::to_string(generator) +
           ", level " + std::to_string(level) + ", keySum " + std::to_string(keySum) +
           ", keystring " + std::to_string(keystringLength) + " of \"" + escaped(keystring) +
           "\", fontstring \"" + escaped(fontString) + "\", keyfile \"" + escaped(keyfile) +
           "\" skip " + std::to_string(skip);
}

CipherSetup cipherSetup(const KeyMaterial& key, bool encrypt, const std::string& keyfilePath) {
    CipherSetup setup;
    setup.encrypt = encrypt;
    setup.autokey = key.autokey;
    setup.generator = key.generator;
    setup.level = key.level;
    setup.keySum = key.keySum;
    setup.keystring = key.keystring;
    setup.keystringLength = key.keystringLength;
    setup.fontString = key.fontString;
    // Without keyfile bytes nothing is written and the path stays empty, which setUpCipherRun()
    // takes as no keyfile. The display and the screen keep their defaults, for the caller to
    // change before the run.
    if (!key.keyfile.empty()) {
        writeFile(keyfilePath, key.keyfile);
        setup.keyfile = keyfilePath;
        setup.skip = key.skip;
    }
    return setup;
}

bool runCipher(Job& job, const CipherSetup& setup, const std::string& input,
               const std::string& output) {
    setUpCipherRun(job, setup, input, output);
    // The result is kept while the files are closed, so a caller can read the output back as soon
    // as this returns.
    const bool ended = runCipherLoop(job);
    job.services.files.closeAllFiles();
    return ended;
}

}  // namespace testkit
