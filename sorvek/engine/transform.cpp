#include "sorvek/engine/transform.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/quick_display.hpp"
#include "sorvek/engine/quick_key_step.hpp"
#include "sorvek/engine/remainders.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace sorvek {

namespace {

constexpr int escape = 27;

// The end of line 8 after the poll: the plaintext echo or the display.
void showPlaintext(Job& job) {
    JobState& s = job.state;
    const int mode = s.displayMode.value();
    if (s.polledKey.empty() && mode == display::blank) return;
    if (s.polledKey.empty() && mode == display::plaintext) {
        job.attempt(
            [&] { job.services.console.printByte(static_cast<std::uint8_t>(s.inCode.value())); });
        return;
    }
    showCharacter(job);
}

// Lines 1 to 8 on plain integers, for as many bytes of the input file as
// allow it, with the fields the loop changes held in registers. A byte
// allows it when it is buffered and not 26, no ESC was polled, the level is
// 1 or more, the values fit the quick key step and plainCheck is 0 to 94
// (it stays so) and, when decrypting, the bank is 1 to 4 (it stays so).
// Every operation of the checked loop is then one that cannot fail, so none
// goes through the trap. What keeps the trap (a key step the quick one
// cannot take, a write the output's buffer has no room for, the display of
// a character or a polled key) is reached with the fields, the files and
// the line as the checked loop leaves them, and the values are taken again
// after it. Returns, with everything as the checked loop leaves it after
// the last byte done, at the first byte that does not allow it; or, when a
// write failed and so ended the run, what runCipherLoop returns then.
std::optional<bool> runQuickly(Job& job, bool encrypting, bool toFile, Divisor& byLevel) {
    JobState& s = job.state;
    Services& sv = job.services;
    FileTable& files = sv.files;

    // The fields of the loop, and where it is in the files.
    FontBuffer font;
    QuickSources sources;
    QuickValues values;
    bool fits = false;   // the values fit the quick key step
    bool ready = false;  // and the rest of the loop's values allow it
    // The keystring and the fontstring hold glyphs only: the key steps write
    // glyphs into the one and only reorder the other, so it stays true.
    bool stringsAreGlyphs = false;
    std::span<const unsigned char> in;
    std::span<unsigned char> out;
    std::size_t taken = 0, written = 0;
    int inCode = 0, inIndex = 0, outIndex = 0, outCode = 0, extraSteps = 0, stepIndex = 0;
    int currentBank = 0;
    Single plainCount = 0, cipherCount = 0;
    std::uint64_t plainTotal = 0, cipherTotal = 0;

    // Inlined, so that the fields stay in registers between them.
    auto load = [&]() __attribute__((always_inline)) {
        sources = QuickSources::of(s, font);
        values = QuickValues::of(job, sources);
        stringsAreGlyphs = displayKind(s.displayMode.value()).showsStrings &&
                           Console::glyphsOnly(s.keytext) && Console::glyphsOnly(s.fontString);
        fits = quickStepFits(values, sources);
        in = files.bufferedInput(fileNumber::input);
        out = toFile ? files.outputRoom(fileNumber::output) : std::span<unsigned char>{};
        taken = written = 0;
        inCode = s.inCode.value();
        inIndex = s.inIndex.value();
        outIndex = s.outIndex.value();
        outCode = s.outCode.value();
        extraSteps = s.extraSteps.value();
        stepIndex = s.stepIndex.value();
        currentBank = s.currentBank.value();
        plainCount = s.plainCount;
        cipherCount = s.cipherCount;
        plainTotal = s.plainTotal;
        cipherTotal = s.cipherTotal;
        // Each stays so while the loop runs: a quick step leaves values that
        // fit, plainCheck stays 0 to 94 and the bank 1 to 4, and a key
        // polled goes to the display, after which all is taken again.
        ready = fits && values.plainCheck >= 0 && values.plainCheck <= 94 &&
                (encrypting || (currentBank >= 1 && currentBank <= 4)) &&
                !(s.polledKey.size() == 1 && s.polledKey[0] == escape);
    };
    // Only what reads the fontstring needs it back in its field.
    auto storeFields = [&](bool withFont) __attribute__((always_inline)) {
        values.storeTo(job);
        if (withFont) sources.storeFont(s);
        files.takeBufferedInput(fileNumber::input, taken);
        if (toFile) files.addToOutput(fileNumber::output, written);
        in = in.subspan(taken);
        out = out.subspan(written);
        taken = written = 0;
        s.inCode = i16(inCode);
        s.inIndex = i16(inIndex);
        s.outIndex = i16(outIndex);
        s.outCode = i16(outCode);
        s.extraSteps = i16(extraSteps);
        s.stepIndex = i16(stepIndex);
        s.currentBank = i16(currentBank);
        s.plainCount = plainCount;
        s.cipherCount = cipherCount;
        s.plainTotal = plainTotal;
        s.cipherTotal = cipherTotal;
    };
    auto store = [&]() __attribute__((always_inline)) { storeFields(true); };
    // After the display of a character without a key, which reads the fields
    // but changes none the loop holds: only the files' buffers may have been
    // filled again (the out-in plot asks whether the input has ended).
    auto reloadFiles = [&]() __attribute__((always_inline)) {
        in = files.bufferedInput(fileNumber::input);
        out = toFile ? files.outputRoom(fileNumber::output) : std::span<unsigned char>{};
        if (sources.keyfile) values.keyfile = files.bufferedInput(fileNumber::keyfile);
    };

    Console::Group stringsDisplay;
    load();
    const int level = s.securityLevel.value();
    if (level < 1) return std::nullopt;
    if (byLevel.divisor() != std::uint32_t(level)) byLevel = Divisor(std::uint32_t(level));
    for (;;) {
        if (!ready || taken == in.size() || in[taken] == 26) {
            store();
            return std::nullopt;
        }

        // 1 and 2.
        inCode = in[taken++];
        inIndex = (inCode + 224) & 255;
        int bank = 0;
        if (encrypting) {
            // (inIndex - 1) div 90 + 1, for 0 to 255.
            bank = 1 + (inIndex > 90) + (inIndex > 180);
            inIndex -= 90 * (bank - 1);
        } else if (inIndex > 94) {
            continue;
        }

        // 3 to 6, twice when a bank code goes first.
        bool bankCode = false;
        for (;;) {
            outIndex = encrypting && bank != currentBank ? 90 + bank : inIndex;
            extraSteps = byLevel.remainder(std::uint32_t(values.keySum));
            for (stepIndex = 0; stepIndex <= extraSteps; ++stepIndex) {
                if (fits && quickKeyStep(values, sources, sv.random, nullptr)) continue;
                store();
                keyStep(job);
                load();
            }
            cipherCount += 1;
            ++cipherTotal;
            // keySum is 0 to 8191 after a step, the symbol at most 93.
            outIndex = by95.remainder(std::uint32_t(values.keySum + 95 - outIndex));
            outCode = 32 + outIndex;
            if (!encrypting) {
                if (outIndex > 90) {
                    currentBank = outIndex - 90;
                    bankCode = true;
                    break;
                }
                outCode = (outCode + 90 * (currentBank - 1)) & 255;
                inCode = outCode;
            }
            if (toFile) {
                if (written < out.size()) {
                    out[written++] = static_cast<unsigned char>(outCode);
                } else {
                    // Full, or an error found when other bytes were handed
                    // to the system: the write goes its own way, and an
                    // output that takes no more ends the run.
                    store();
                    job.line(line::writeOutput);
                    const auto byte = static_cast<unsigned char>(outCode);
                    if (!job.attempt([&] { files.writeByte(fileNumber::output, byte); }))
                        return false;
                    load();
                }
            }
            if (!encrypting || bank == currentBank) break;
            currentBank = bank;
        }
        if (bankCode) continue;

        // 7 and 8: the pair's sums as recordPair adds them, single by single.
        if (s.screenMode.value() != 0) addPair(s, inIndex, outIndex);
        plainCount += 1;
        ++plainTotal;
        values.plainCheck = by95.remainder(std::uint32_t(inCode + values.plainCheck));
        // A poll that reaches the back end may end the program (an end from
        // outside): what is done must be in the fields and the files then.
        if (!sv.machine.nextPollQuiet()) storeFields(false);
        sv.console.pollKey(s.polledKey);
        if (s.polledKey.empty()) {
            const int mode = s.displayMode.value();
            if (mode == display::blank) continue;
            // The echo of the plaintext display reads no field and cannot
            // fail: printed as the checked loop prints it (the poll at the
            // next character draws the frame when one is due).
            if (mode == display::plaintext) {
                sv.console.printByte(static_cast<std::uint8_t>(inCode), true);
                continue;
            }
            QuickCharacter character;
            character.plainCount = plainCount;
            character.plainTotal = plainTotal;
            character.keySum = values.keySum;
            character.inIndex = inIndex;
            character.outIndex = outIndex;
            if (sources.font)
                character.fontString = {reinterpret_cast<const char*>(sources.font),
                                        s.fontString.size()};
            character.stringsAreGlyphs = stringsAreGlyphs;
            character.inputKnown = taken < in.size();
            character.inputAtEnd = character.inputKnown && in[taken] == 26;
            character.strings = &stringsDisplay;
            if (showCharacterQuickly(job, character)) continue;
            // Without a key the display changes no field the loop holds;
            // only the strings display reads the fontstring.
            storeFields(mode == display::strings);
            job.lineRan(line::plaintextCount, 2);
            showCharacter(job);
            reloadFiles();
            continue;
        }
        store();
        job.lineRan(line::plaintextCount, 2);
        showPlaintext(job);
        load();
    }
}

}  // namespace

bool runCipherLoop(Job& job) {
    JobState& s = job.state;
    Services& sv = job.services;
    const bool encrypting = s.encryptMode.value() != 0;
    const bool fromFile = !s.inFileName.empty();
    const bool toFile = !s.outFileName.empty();
    Int16 bank;  // bank of the current plaintext byte (encrypting)

    drawDisplayLabels(job);
    Divisor byLevel;
    for (;;) {
        if (fromFile && !checkedWaysOnly) {
            if (const std::optional<bool> ended = runQuickly(job, encrypting, toFile, byLevel))
                return *ended;
        }

        // 1: the next input byte.
        job.line(line::readInput);
        // An input that cannot be read ends the run here: going on would
        // encipher the last byte again and again.
        if (fromFile) {
            bool atEnd = false;
            if (!job.attempt([&] { atEnd = sv.files.atEndOfFile(fileNumber::input).value() != 0; }))
                return false;
            if (atEnd) return true;
            if (s.polledKey.size() == 1 && s.polledKey[0] == escape) return false;
            if (!job.attempt([&] { s.inCode = i16(sv.files.readByte(fileNumber::input)); }))
                return false;
        } else if (s.inCode.value() == 13) {
            s.inCode = i16(10);
        } else {
            job.attempt([&] {
                const Bytes key = sv.console.waitKeys(i16(1));
                s.inCode = i16(static_cast<unsigned char>(key[0]));
            });
            if (s.inCode.value() == escape) return true;
        }

        // 2: byte index; bank and residue, or a byte that is no symbol.
        job.line(line::symbolOfByte);
        job.attempt([&] { s.inIndex = (s.inCode + i16(224)) & i16(255); });
        if (encrypting) {
            job.attempt([&] { bank = (s.inIndex - i16(1)) / i16(90) + i16(1); });
            job.attempt([&] { s.inIndex = s.inIndex - i16(90) * (bank - i16(1)); });
        } else if (s.inIndex.value() > 94) {
            continue;
        }

        // 3 to 6, twice when a bank code goes first.
        for (;;) {
            job.line(line::bankOrSymbol);
            s.outIndex = s.inIndex;
            if (encrypting && bank != s.currentBank)
                job.attempt([&] { s.outIndex = i16(90) + bank; });

            job.line(line::keySteps);
            job.attempt([&] { s.extraSteps = s.keySum % s.securityLevel; });
            for (s.stepIndex = i16(0); s.stepIndex <= s.extraSteps; s.stepIndex += i16(1)) {
                keyStep(job);
                if (s.stepIndex.value() == 32767) break;
            }
            s.cipherCount += 1;
            ++s.cipherTotal;
            job.attempt(
                [&] { s.outIndex = (s.keySum + alphabetSymbols - s.outIndex) % alphabetSymbols; });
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

            job.line(line::writeOutput);
            // An output that takes no more ends the run as well.
            if (toFile && !job.attempt([&] {
                    sv.files.writeByte(fileNumber::output,
                                       static_cast<unsigned char>(s.outCode.value()));
                }))
                return false;

            job.line(line::nextBank);
            if (!encrypting || bank == s.currentBank) break;
            s.currentBank = bank;
        }
        if (!encrypting && s.outIndex.value() > 90) continue;

        // 7: statistics.
        recordPair(job);

        // 8: plaintext bookkeeping, the poll and the display.
        job.line(line::plaintextCount);
        s.plainCount += 1;
        ++s.plainTotal;
        job.attempt([&] { s.plainCheck = (s.inCode + s.plainCheck) % alphabetSymbols; });
        job.attempt([&] { sv.console.pollKey(s.polledKey); });
        showPlaintext(job);
    }
}

}  // namespace sorvek
