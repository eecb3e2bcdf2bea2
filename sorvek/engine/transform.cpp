#include "sorvek/engine/transform.hpp"

#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"

namespace sorvek {

namespace {

constexpr int escape = 27;

}  // namespace

void runCipherLoop(Job& job) {
    JobState& s = job.state;
    Services& sv = job.services;
    const bool encrypting = s.encryptMode.value() != 0;
    const bool fromFile = !s.inFileName.empty();
    const bool toFile = !s.outFileName.empty();
    Int16 bank;  // bank of the current plaintext byte (encrypting)

    drawDisplayLabels(job);
    for (;;) {
        // 1: the next input byte.
        job.line(1);
        if (fromFile) {
            bool atEnd = false;
            job.attempt([&] { atEnd = sv.files.atEndOfFile(fileNumber::input).value() != 0; });
            if (atEnd) return;
            if (s.polledKey.size() == 1 && s.polledKey[0] == escape) return;
            job.attempt([&] { s.inCode = i16(sv.files.readByte(fileNumber::input)); });
        } else if (s.inCode.value() == 13) {
            s.inCode = i16(10);
        } else {
            job.attempt([&] {
                const Bytes key = sv.console.waitKeys(i16(1));
                s.inCode = i16(static_cast<unsigned char>(key[0]));
            });
            if (s.inCode.value() == escape) return;
        }

        // 2: byte index; bank and residue, or a byte that is no symbol.
        job.line(2);
        job.attempt([&] { s.inIndex = (s.inCode + i16(224)) & i16(255); });
        if (encrypting) {
            job.attempt([&] { bank = (s.inIndex - i16(1)) / i16(90) + i16(1); });
            job.attempt([&] { s.inIndex = s.inIndex - i16(90) * (bank - i16(1)); });
        } else if (s.inIndex.value() > 94) {
            continue;
        }

        // 3 to 6, twice when a bank code goes first.
        for (;;) {
            job.line(3);
            s.outIndex = s.inIndex;
            if (encrypting && bank != s.currentBank)
                job.attempt([&] { s.outIndex = i16(90) + bank; });

            job.line(4);
            job.attempt([&] { s.extraSteps = s.keySum % s.securityLevel; });
            for (s.stepIndex = i16(0); s.stepIndex <= s.extraSteps; s.stepIndex += i16(1)) {
                keyStep(job);
                if (s.stepIndex.value() == 32767) break;
            }
            s.cipherCount += 1;
            job.attempt([&] {
                s.outIndex = (s.keySum + alphabetSymbols - s.outIndex) % alphabetSymbols;
            });
            job.attempt([&] { s.outCode = i16(32) + s.outIndex; });
            bool bankCode = false;
            if (!encrypting) {
                if (s.outIndex.value() > 90) {
                    job.attempt([&] { s.currentBank = s.outIndex - i16(90); });
                    bankCode = true;
                } else {
                    job.attempt([&] {
                        s.outCode = (s.outCode + i16(90) * (s.currentBank - i16(1))) & i16(255);
                    });
                    s.inCode = s.outCode;
                }
            }
            if (bankCode) break;

            job.line(5);
            if (toFile)
                job.attempt([&] {
                    sv.files.writeByte(fileNumber::output, static_cast<unsigned char>(s.outCode.value()));
                });

            job.line(6);
            if (!encrypting || bank == s.currentBank) break;
            s.currentBank = bank;
        }
        if (!encrypting && s.outIndex.value() > 90) continue;

        // 7: statistics.
        recordPair(job);

        // 8: plaintext bookkeeping, the poll and the display.
        job.line(8);
        s.plainCount += 1;
        job.attempt([&] { s.plainCheck = (s.inCode + s.plainCheck) % alphabetSymbols; });
        job.attempt([&] { s.polledKey = sv.console.pollKey(); });
        const int mode = s.displayMode.value();
        if (s.polledKey.empty() && mode == 1) continue;
        if (s.polledKey.empty() && mode == 0) {
            job.attempt([&] {
                const char echo = static_cast<char>(s.inCode.value());
                sv.console.printText(Bytes(1, echo));
            });
            continue;
        }
        showCharacter(job);
    }
}

}  // namespace sorvek
