// The one record of every value the dialogue and the engine share, and the
// few conventions of those values: the alphabet, the file numbers, i16 and
// codeAt. A value-initialised JobState is a cleared one: every number 0,
// every text "".
#pragma once
#include <array>
#include <cstdint>

#include "sorvek/services/errors.hpp"
#include "sorvek/services/numbers.hpp"

namespace sorvek {

// An Int16 from a value known to fit (a byte, a line number, a constant).
constexpr Int16 i16(int v) { return Int16(static_cast<std::int16_t>(v)); }

// The constants below are plain constexpr, a copy in each translation unit,
// on purpose: as inline variables they cost the cipher loop a few spills.

// The alphabet: the 95 printable characters, 32 to 126; symbol x is the
// character 32 + x.
constexpr Int16 alphabetSymbols = i16(95);

// The files of a job, by number.
namespace fileNumber {
constexpr Int16 input = i16(1);    // the plaintext or ciphertext read
constexpr Int16 keyfile = i16(2);  // the keyfile, or a keytext file while it is read
constexpr Int16 output = i16(3);   // the ciphertext or plaintext written
}  // namespace fileNumber

// The code of the character at `position` (from 1) of `text`; 5 outside it.
inline Int16 codeAt(const Bytes& text, Int16 position) {
    const int p = position.value();
    if (p < 1 || p > static_cast<int>(text.size())) raiseError(err::illegalFunctionCall);
    return i16(static_cast<unsigned char>(text[p - 1]));
}

struct JobState {
    // Settings and answers of the dialogue.
    Int16 encryptMode;        // 0 decrypt, 1 encrypt
    Bytes verb;               // " encrypt" or " decrypt"
    Bytes inLabel, outLabel;  // "Plaintext file" / "Ciphertext file"
    Bytes inFileName;         // file #1; "" = typed at the keyboard
    Bytes outFileName;        // file #3; "" = shown only
    Bytes keyfileName;        // file #2
    Single skipCount = 0;
    Int16 fontOnlyAnswer;
    Int16 autokeyAnswer;
    Int16 prngAnswer;
    Int16 securityLevel;
    Int16 displayMode;  // a display:: code (engine/display_table.hpp)
    Int16 continuousCorr;
    Int16 screenMode;
    Int16 plotWidth;
    Int16 keystringToKeytext;

    // Key material.
    Int16 alphabetSize;
    Int16 keySum;
    Bytes keytext;
    Int16 keytextLength;
    Int16 keytextIndex;
    Bytes fontString;  // "" or the alphabet, permuted
    Int16 keyfileCycle;
    Single keyfilePos = 0;
    Single keyfileSize = 0;
    // Random characters were added to the keyfile in this job: their taps
    // drew from the generator.
    bool generatorMoved = false;

    // Results of the run.
    Single plainCount = 0;
    Single cipherCount = 0;
    // The same counts whole, for the report: a single stops counting at 2^24.
    std::uint64_t plainTotal = 0;
    std::uint64_t cipherTotal = 0;
    Int16 plainCheck;
    Bytes startTime, endTime;
    Single runSeconds = 0;

    // The line running and the error trap (see job.hpp).
    Int16 currentLine;
    Int16 errorCode;
    std::int32_t errorLine = 0;

    // Letter prompt and the counting loops of the dialogue.
    Bytes promptLetters;
    Bytes promptKey;
    Int16 choice;
    Single loopCount = 0;

    // Working fields of the engine.
    Int16 currentBank;
    Bytes polledKey;
    Int16 inCode, inIndex, outIndex, outCode;
    Int16 extraSteps, stepIndex;
    Single sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    Single pairCount = 0;
    // The same whole, for the out-in plot past 2^24 pairs, where a single
    // stops counting. Up to there each pair of symbols (x, y) is only
    // counted, at x * 95 + y (the single pairCount counts them all
    // exactly); at the 2^24th pair the whole sums are made from those
    // counts, and from then on kept pair by pair, with pairTotal.
    std::array<std::uint32_t, 95 * 95> pairsOf{};
    std::uint64_t pairTotal = 0;  // 0 up to the 2^24th pair
    std::int64_t wholeSumX = 0, wholeSumY = 0, wholeSumXX = 0, wholeSumYY = 0, wholeSumXY = 0;
    Single corrDenominator = 0;
    Int16 tkCounter95, tkCounter81, tkCounter69, tkCounter59;
    Int16 sweepX, sweepCount, sweepTrim;

    friend bool operator==(const JobState&, const JobState&) = default;
};

}  // namespace sorvek
