#include "sorvek/engine/transform.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/engine/quick_display.hpp"
#include "sorvek/engine/quick_key_step.hpp"
#include "sorvek/engine/remainders.hpp"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Single counts that rise by 1 a character, held as the whole number of
// characters since they were taken: a count from 0 to 2^24 then holds
// that many ones added in single precision, which stop at 2^24.
std::size_t cleanLength(std::span<const unsigned char> bytes) {
    const void* end = std::memchr(bytes.data(), 26, bytes.size());
    return end ? std::size_t(static_cast<const unsigned char*>(end) - bytes.data()) : bytes.size();
}

// The keyfile's bytes before its first 26 from the start of the values'
// span: `clean` as taken with it, or for a keyfile held whole (which the
// span may have been set back to), up to the end of what is held.
std::size_t keyfileCleanOf(const QuickValues& v, std::size_t clean) {
    if (v.keyfileHeld.empty()) return clean;
    return std::size_t(v.keyfileHeld.data() + v.keyfileHeld.size() - v.keyfile.data());
}

// Whether the keyfile gives the quick steps of one byte, at most
// `stepsMost`: from its buffer, or read again from memory where it ends.
bool keyfileLasts(const QuickValues& v, std::size_t clean, std::size_t stepsMost) {
    return keyfileCleanOf(v, clean) - v.keyfileTaken >= stepsMost ||
           keyfileMayBeReread(v, stepsMost + v.keyfileHeld.size());
}

constexpr Single singleCountLimit = 16777216.0f;
bool countHeldWhole(Single count) {
    return count >= 0 && count <= singleCountLimit && count == Single(std::int32_t(count));
}
Single countAfter(Single start, std::uint64_t added) {
    const std::uint64_t whole = std::uint64_t(start) + added;
    return whole < std::uint64_t(singleCountLimit) ? Single(whole) : singleCountLimit;
}

// What the loop of the blank display works on, taken from runQuickly's
// registers and given back.
struct Sprint {
    QuickValues values;
    RandomGenerator random;
    std::span<const unsigned char> in;
    std::span<unsigned char> out;
    std::size_t taken = 0, written = 0;
    int inCode = 0, inIndex = 0, outIndex = 0, outCode = 0, extraSteps = 0, stepIndex = 0;
    int currentBank = 0;
    std::uint64_t plainTotal = 0, cipherTotal = 0;
    long quietPolls = 0;
    std::size_t keyfileClean = 0;  // given back only
};

// runQuickly's loop for the blank display with no pairs kept and no key
// held, alone so that all it holds stays in registers: bytes while the
// next is buffered and not 26, the output has room for two, the keyfile's
// buffer holds the most steps a byte can take with no 26 among them
// (`keyfileClean`: its bytes before the first 26), and the poll after each
// is a quiet one (a keyfile held whole is read again from memory where
// that may be). True when it stopped at a poll that is not, with that
// byte done and its poll still to do; false before a byte it cannot take.
template <bool encrypting>
[[gnu::noinline]] bool sprint(Sprint& r, const QuickSources sources, const Divisor byLevel,
                              std::size_t stepsMost, std::size_t keyfileClean,
                              const volatile std::sig_atomic_t* endRequest) {
    // Copies, kept in registers: the stores into the strings may alias
    // anything the loop reads through a reference.
    const QuickSources q = sources;
    QuickValues v = r.values;
    RandomGenerator random = r.random;
    const unsigned char* const in = r.in.data();
    const std::size_t inSize = r.in.size();
    unsigned char* const out = r.out.data();
    const std::size_t outSize = r.out.size();
    std::size_t taken = r.taken, written = r.written;
    int inCode = r.inCode, inIndex = r.inIndex, outIndex = r.outIndex, outCode = r.outCode,
        extraSteps = r.extraSteps, stepIndex = r.stepIndex, currentBank = r.currentBank;
    std::uint64_t plainTotal = r.plainTotal, cipherTotal = r.cipherTotal;
    long quietPolls = r.quietPolls;
    bool pollDue = false;
    while (taken < inSize && in[taken] != 26 && outSize - written >= 2 &&
           (!q.keyfile || keyfileLasts(v, keyfileClean, stepsMost))) {
        inCode = in[taken++];
        inIndex = (inCode + 224) & 255;
        int bank = 0;
        if constexpr (encrypting) {
            bank = 1 + (inIndex > 90) + (inIndex > 180);
            inIndex -= 90 * (bank - 1);
        } else if (inIndex > 94) {
            continue;
        }
        bool bankCode = false;
        for (;;) {
            outIndex = encrypting && bank != currentBank ? 90 + bank : inIndex;
            extraSteps = byLevel.remainder(std::uint32_t(v.keySum));
            // None can fail: the keyfile's bytes are there.
            for (stepIndex = 0; stepIndex <= extraSteps; ++stepIndex)
                quickKeyStep<true>(v, q, random, nullptr);
            ++cipherTotal;
            outIndex = table95.remainder(std::uint32_t(v.keySum + 95 - outIndex));
            outCode = 32 + outIndex;
            if constexpr (!encrypting) {
                if (outIndex > 90) {
                    currentBank = outIndex - 90;
                    bankCode = true;
                    break;
                }
                outCode = (outCode + 90 * (currentBank - 1)) & 255;
                inCode = outCode;
            }
            out[written++] = static_cast<unsigned char>(outCode);
            if (!encrypting || bank == currentBank) break;
            currentBank = bank;
        }
        if (bankCode) continue;
        ++plainTotal;
        v.plainCheck = table95.remainder(std::uint32_t(inCode + v.plainCheck));
        if (quietPolls > 0 && !*endRequest) {
            --quietPolls;
            continue;
        }
        pollDue = true;
        break;
    }
    r.keyfileClean = keyfileCleanOf(v, keyfileClean);
    r.values = v;
    r.random = random;
    r.taken = taken;
    r.written = written;
    r.inCode = inCode;
    r.inIndex = inIndex;
    r.outIndex = outIndex;
    r.outCode = outCode;
    r.extraSteps = extraSteps;
    r.stepIndex = stepIndex;
    r.currentBank = currentBank;
    r.plainTotal = plainTotal;
    r.cipherTotal = cipherTotal;
    r.quietPolls = quietPolls;
    return pollDue;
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
std::optional<bool> runQuickly(Job& job, bool encrypting, bool toFile, Divisor& byLevel,
                               RemainderTable& byLength) {
    JobState& s = job.state;
    Services& sv = job.services;
    FileTable& files = sv.files;
    pc::Machine& machine = sv.machine;
    const volatile std::sig_atomic_t* const endRequest = machine.endRequestFlag();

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
    // The counts as taken, and the characters since (see countAfter).
    Single plainStart = 0, cipherStart = 0;
    std::uint64_t plainTotal = 0, cipherTotal = 0, plainTaken = 0, cipherTaken = 0;
    // Copies that stay in registers: stores into the buffers may alias the
    // fields, which would have them read again at every character.
    RandomGenerator random;
    long quietPolls = 0;
    bool pairs = false;
    int mode = 0;
    // The keyfile's buffered bytes before its first 26.
    std::size_t keyfileClean = 0;

    // Inlined, so that the fields stay in registers between them.
    auto load = [&]() __attribute__((always_inline)) {
        sources = QuickSources::of(s, font);
        sources.useTable(byLength);
        values = QuickValues::of(job, sources);
        if (sources.keyfile) keyfileClean = cleanLength(values.keyfile);
        random = sv.random;
        quietPolls = machine.takeQuietPolls();
        pairs = s.screenMode.value() != 0;
        mode = s.displayMode.value();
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
        plainStart = s.plainCount;
        cipherStart = s.cipherCount;
        plainTotal = plainTaken = s.plainTotal;
        cipherTotal = cipherTaken = s.cipherTotal;
        // Each stays so while the loop runs: a quick step leaves values that
        // fit, plainCheck stays 0 to 94 and the bank 1 to 4, and a key
        // polled goes to the display, after which all is taken again.
        ready = fits && values.plainCheck >= 0 && values.plainCheck <= 94 &&
                countHeldWhole(plainStart) && countHeldWhole(cipherStart) &&
                (encrypting || (currentBank >= 1 && currentBank <= 4)) &&
                !(s.polledKey.size() == 1 && s.polledKey[0] == escape);
    };
    // Only what reads the fontstring needs it back in its field.
    auto storeFields = [&](bool withFont) __attribute__((always_inline)) {
        // storeTo drops the bytes taken from the span.
        keyfileClean = keyfileCleanOf(values, keyfileClean) - values.keyfileTaken;
        values.storeTo(job);
        if (withFont) sources.storeFont(s);
        sv.random = random;
        machine.giveBackQuietPolls(quietPolls);
        quietPolls = 0;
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
        s.plainCount = countAfter(plainStart, plainTotal - plainTaken);
        s.cipherCount = countAfter(cipherStart, cipherTotal - cipherTaken);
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
        if (sources.keyfile) {
            values.keyfile = files.bufferedInput(fileNumber::keyfile);
            values.keyfileHeld = files.heldInput(fileNumber::keyfile);
            keyfileClean = cleanLength(values.keyfile);
        }
        quietPolls = machine.takeQuietPolls();
        pairs = s.screenMode.value() != 0;
        mode = s.displayMode.value();
    };

    Console::Group stringsDisplay;
    load();
    const int level = s.securityLevel.value();
    if (level < 1) return std::nullopt;
    if (byLevel.divisor() != std::uint32_t(level)) byLevel = Divisor(std::uint32_t(level));
    const std::size_t stepsMost = 2 * std::size_t(level);
    for (;;) {
        if (!ready || taken == in.size() || in[taken] == 26) {
            store();
            return std::nullopt;
        }
        if (mode == display::blank && !pairs && toFile && s.polledKey.empty()) {
            Sprint r{values,      random,     in,          out,       taken,      written,
                     inCode,      inIndex,    outIndex,    outCode,   extraSteps, stepIndex,
                     currentBank, plainTotal, cipherTotal, quietPolls};
            const bool pollDue =
                encrypting
                    ? sprint<true>(r, sources, byLevel, stepsMost, keyfileClean, endRequest)
                    : sprint<false>(r, sources, byLevel, stepsMost, keyfileClean, endRequest);
            values = r.values;
            random = r.random;
            taken = r.taken;
            written = r.written;
            inCode = r.inCode;
            inIndex = r.inIndex;
            outIndex = r.outIndex;
            outCode = r.outCode;
            extraSteps = r.extraSteps;
            stepIndex = r.stepIndex;
            currentBank = r.currentBank;
            plainTotal = r.plainTotal;
            cipherTotal = r.cipherTotal;
            quietPolls = r.quietPolls;
            keyfileClean = r.keyfileClean;
            if (pollDue) {
                // The poll of its last byte; the display is blank.
                storeFields(false);
                sv.console.pollKey(s.polledKey);
                quietPolls = machine.takeQuietPolls();
                if (!s.polledKey.empty()) {
                    store();
                    job.lineRan(line::plaintextCount, 2);
                    showPlaintext(job);
                    load();
                }
                continue;
            }
            if (taken == in.size() || in[taken] == 26) continue;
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
                if (fits && quickKeyStep<true>(values, sources, random, nullptr)) continue;
                store();
                keyStep(job);
                load();
            }
            ++cipherTotal;
            // keySum is 0 to 8191 after a step, the symbol at most 93.
            outIndex = table95.remainder(std::uint32_t(values.keySum + 95 - outIndex));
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
        if (pairs) addPair(s, inIndex, outIndex);
        ++plainTotal;
        values.plainCheck = table95.remainder(std::uint32_t(inCode + values.plainCheck));
        // A quiet poll answered here as the machine would; one that reaches
        // the back end may end the program (an end from outside): what is
        // done must be in the fields and the files then.
        if (quietPolls > 0 && !*endRequest) {
            --quietPolls;
            if (!s.polledKey.empty()) s.polledKey.clear();
        } else {
            storeFields(false);
            sv.console.pollKey(s.polledKey);
            quietPolls = machine.takeQuietPolls();
        }
        if (s.polledKey.empty()) {
            if (mode == display::blank) continue;
            // The echo of the plaintext display reads no field and cannot
            // fail: printed as the checked loop prints it (the poll at the
            // next character draws the frame when one is due).
            if (mode == display::plaintext) {
                sv.console.printByte(static_cast<std::uint8_t>(inCode), true);
                continue;
            }
            QuickCharacter character;
            character.plainCount = countAfter(plainStart, plainTotal - plainTaken);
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
    // Made once a run, not at every return to the quick loop.
    auto byLength = std::make_unique<RemainderTable>();
    for (;;) {
        if (fromFile && !checkedWaysOnly) {
            if (const std::optional<bool> ended =
                    runQuickly(job, encrypting, toFile, byLevel, *byLength))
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
