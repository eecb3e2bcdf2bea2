// The key step on plain integers, for the values where none of its
// operations can fail: the same step as keyStep, without the error trap and
// without a call to the system. keyStep takes this way first; the quick
// loop of the cipher keeps the values in registers across its steps.
#pragma once
#include <cstring>
#include <optional>
#include <span>

#include "sorvek/engine/remainders.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// The fontstring as the quick step works on it: in a buffer with room behind
// its 95 characters, so that moving a character to the end is a fixed run of
// 16-byte moves with no branch on its place. The bytes behind are scratch.
struct FontBuffer {
    alignas(16) unsigned char bytes[192] = {};
};

// The key sources of the job as the quick step uses them. Taken from the
// fields (the fontstring copied into the caller's buffer); it stays true to
// them while only quick steps run, which change characters of the keystring
// and the fontstring but never their lengths. Put the fontstring back with
// storeFont, and take the sources again, around anything else.
struct QuickSources {
    bool usable = false;  // false: every step has to take keyStep's way
    bool autokey = false, generator = false, keyfile = false;
    unsigned char* keytext = nullptr;  // the keystring, when its length is not 0
    const Divisor* byLength = nullptr;
    // The same remainders looked up, for a loop of many steps (which sets it
    // with useTable); quickKeyStep<true> takes them from it.
    const RemainderTable* lengthTable = nullptr;
    unsigned char* font = nullptr;  // the fontstring in its buffer, or nullptr

    // Usable when the keystring length lies within the keytext (so every
    // place the step takes is in it) and the fontstring is empty or has 95
    // characters.
    static QuickSources of(JobState& s, FontBuffer& buffer) {
        QuickSources q;
        const int length = s.keytextLength.value();
        const std::size_t fontSize = s.fontString.size();
        if (length < 0 || length > 255 || std::size_t(length) > s.keytext.size() ||
            (fontSize != 0 && fontSize != std::size_t(alphabetSymbols.value())))
            return q;
        q.usable = true;
        q.autokey = s.autokeyAnswer.value() != 0;
        q.generator = s.prngAnswer.value() != 0;
        q.keyfile = s.keyfileCycle.value() != 0;
        if (length != 0) {
            q.keytext = reinterpret_cast<unsigned char*>(s.keytext.data());
            q.byLength = &smallDivisors[std::size_t(length)];
        }
        if (fontSize != 0) {
            std::memcpy(buffer.bytes, s.fontString.data(), fontSize);
            q.font = buffer.bytes;
        }
        return q;
    }
    void storeFont(JobState& s) const {
        if (font) std::memcpy(s.fontString.data(), font, s.fontString.size());
    }
    // The table of the keystring's length, made in `table` unless it is
    // made there already.
    void useTable(RemainderTable& table) {
        if (!byLength) return;
        if (table.divisor() != byLength->divisor()) table = RemainderTable(byLength->divisor());
        lengthTable = &table;
    }
};

// The fields a quick step reads and changes, held by its caller and put
// back with storeTo: keySum, keytextIndex, plainCheck, keyfilePos, and the
// keyfile's buffered bytes with the count taken from them; keyfileCycle,
// keyfileSize and the bytes read from memory since the keyfile was opened
// again, for a keyfile held whole.
struct QuickValues {
    int keySum = 0, keytextIndex = 0, plainCheck = 0;
    Single keyfilePos = 0;
    std::span<const unsigned char> keyfile;
    std::size_t keyfileTaken = 0;
    // The keyfile from its first byte when its buffer holds it whole (see
    // FileTable::heldInput): its end reads it again from memory.
    std::span<const unsigned char> keyfileHeld;
    bool keyfileRewound = false;  // since the values were taken or stored
    int keyfileCycle = 0;
    Single keyfileSize = 0;
    std::int64_t keyfileHeldBytes = 0;

    static QuickValues of(Job& job, const QuickSources& q) {
        const JobState& s = job.state;
        QuickValues v;
        v.keySum = s.keySum.value();
        v.keytextIndex = s.keytextIndex.value();
        v.plainCheck = s.plainCheck.value();
        v.keyfilePos = s.keyfilePos;
        if (q.keyfile) {
            v.keyfile = job.services.files.bufferedInput(fileNumber::keyfile);
            v.keyfileHeld = job.services.files.heldInput(fileNumber::keyfile);
            v.keyfileCycle = s.keyfileCycle.value();
            v.keyfileSize = s.keyfileSize;
            v.keyfileHeldBytes = job.run.keyfileHeldBytes;
        }
        return v;
    }
    void storeTo(Job& job) {
        JobState& s = job.state;
        s.keySum = i16(keySum);
        s.keytextIndex = i16(keytextIndex);
        s.plainCheck = i16(plainCheck);
        s.keyfilePos = keyfilePos;
        if (keyfileRewound) {
            job.services.files.rewindHeldInput(fileNumber::keyfile);
            keyfileRewound = false;
        }
        if (!keyfileHeld.empty()) {
            s.keyfileCycle = i16(keyfileCycle);
            s.keyfileSize = keyfileSize;
            job.run.keyfileHeldBytes = keyfileHeldBytes;
        }
        if (keyfileTaken != 0) {
            job.services.files.takeBufferedInput(fileNumber::keyfile, keyfileTaken);
            keyfile = keyfile.subspan(keyfileTaken);
            keyfileTaken = 0;
        }
    }
};

// The most one step adds to keySum while plainCheck is 0 to 94: the autokey
// and generator terms (94 each), a keyfile byte, two keystring codes and a
// fontstring code (255 each), then the code moved (255) and its place (95).
inline constexpr int largestStepGain = 94 + 94 + 255 + 2 * 255 + 255 + 255 + 95;

// A keyfile held whole is read again from memory at its end, with no call
// to the system, until this many bytes have been read so since it was last
// opened again the checked way, which looks whether it is still the file
// the run began with: a short keyfile is then looked at as often as one
// of this length.
inline constexpr std::int64_t keyfileHeldBytesMost = 65536;
// Whether a held keyfile may be read again from memory `bytes` more times
// its length.
inline bool keyfileMayBeReread(const QuickValues& v, std::size_t bytes) {
    return !v.keyfileHeld.empty() &&
           v.keyfileHeldBytes + std::int64_t(bytes) <= keyfileHeldBytesMost;
}

// Whether the values lie where a quick step can take them: the sources
// usable, keySum so far below 32767 that no sum of a step can pass it,
// keytextIndex and plainCheck not negative (so every remainder is a place
// in its text), plainCheck below 95. After a quick step they still do:
// keySum is then 0 to 8191, keytextIndex 1 to 16384, and plainCheck has not
// changed.
inline bool quickStepFits(const QuickValues& v, const QuickSources& q) {
    return q.usable && v.keySum >= 0 && v.keySum <= 32767 - largestStepGain &&
           v.keytextIndex >= 0 && (!q.autokey || (v.plainCheck >= 0 && v.plainCheck <= 94));
}

// One key step (lines 20 to 26) on values that fit, when the keyfile's next
// byte is buffered and not 26 (no reopen, nothing read from the system):
// none of its operations can fail. Then true, with the values as keyStep
// leaves the fields and the character moved to the end of the fontstring
// in `moved` (when there is a fontstring); keyStep's line 26 with its two
// operations is the caller's to note. False, with nothing changed, when
// keyStep has to do it. Inlined where it is called: in the cipher loop the
// call would cost a tenth of the step. `lookedUp`: the remainders by the
// keystring's length and by 95 from tables (q.lengthTable set), which
// shortens the chain from one step's keySum to the next.
template <bool lookedUp = false>
[[gnu::always_inline]] inline bool quickKeyStep(QuickValues& v, const QuickSources& q,
                                                RandomGenerator& random,
                                                std::optional<unsigned char>* moved) {
    unsigned char keyfileByte = 0;
    if (q.keyfile) {
        if (v.keyfileTaken == v.keyfile.size() || v.keyfile[v.keyfileTaken] == 26) [[unlikely]] {
            // Its end: line 30 from memory, as reopenKeyfile leaves it.
            if (!keyfileMayBeReread(v, v.keyfileHeld.size())) return false;
            v.keyfile = v.keyfileHeld;
            v.keyfileTaken = 0;
            v.keyfileRewound = true;
            v.keyfileHeldBytes += std::int64_t(v.keyfileHeld.size());
            if (v.keyfileCycle < 32767) ++v.keyfileCycle;  // lastKeyfileCycle
            v.keyfileSize = v.keyfilePos;
            v.keyfilePos = 0;
        }
        keyfileByte = v.keyfile[v.keyfileTaken];
    }
    const int index = v.keytextIndex;
    int k = v.keySum;
    if (q.autokey) k += v.plainCheck;
    if (q.generator) k += static_cast<int>(random.nextBelow(95));
    if (q.keyfile) {
        ++v.keyfileTaken;
        k += keyfileByte;
        v.keyfilePos += 1;
    }
    if (q.keytext || q.font) {
        int i = 0;
        // Sums stay below 2^15 (quickStepFits), the index below 2^14 + 1.
        auto byLength = [&](int n) __attribute__((always_inline)) {
            if constexpr (lookedUp)
                return q.lengthTable->remainder(std::uint32_t(n));
            else
                return q.byLength->remainder(std::uint32_t(n));
        };
        auto mod95Of = [](int n) __attribute__((always_inline)) {
            if constexpr (lookedUp)
                return table95.remainder(std::uint32_t(n));
            else
                return by95.remainder(std::uint32_t(n));
        };
        if (q.keytext) {
            i = byLength(index);
            k += q.keytext[i];
            k += q.keytext[byLength(k)];
        }
        // keySum mod 95 serves the keystring and the fontstring alike.
        const unsigned mod95 = unsigned(mod95Of(k));
        if (q.keytext) q.keytext[i] = static_cast<unsigned char>(mod95 + 32u);
        if (q.font) {
            k += q.font[mod95];
            // Place j (from 0) to the end, the ones behind it one place forward.
            const int j = smallDivisors[95u - unsigned(mod95Of(index))].remainder(std::uint32_t(k));
            // Summed while the code at j is still on its way.
            const int kj = k + j + 1;
            const unsigned char t = q.font[j];
            // Each move reads beyond what the one before wrote.
            for (int from = j + 1; from < j + 1 + 96; from += 16) {
                unsigned char chunk[16];
                std::memcpy(chunk, q.font + from, sizeof chunk);
                std::memcpy(q.font + from - 1, chunk, sizeof chunk);
            }
            q.font[94] = t;
            k = kj + t;
            if (moved) *moved = t;
        }
    }
    v.keySum = k & 8191;
    v.keytextIndex = 1 + (index & 16383);
    return true;
}

}  // namespace sorvek
