/*
 * Mixes the keytext and the passwords into a keystring, puts it in the keytext's place, and
 * shuffles the printable characters into a fontstring. The functions that return int each carry
 * out a step of the dialogue and return the line to go on with: from building the keystring to
 * using it, then to the fontstring question or straight to the fontstring, and on to the run.
 * Keytext, key sum and fontstring live in the job's state; passwords, keystring and run figures
 * live in the dialogue values.
 */
#include "sorvek/dialogue/keystring.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/engine/key_stream.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

// Each round adds characters of both texts to keySum, turns the sum into one printable character
// and feeds that character back. keySum goes on from its value on entry, so what was added before
// also shapes the result.
int buildKeystring(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keystringLength);
    s.keytextLength = i16(static_cast<int>(s.keytext.size()));
    values.keystringLength = s.keytextLength;
    // Without passwords the keytext stands in for them, so pl below is zero only when both are
    // empty.
    if (values.passwordLength.value() == 0) {
        values.passwords = s.keytext;
        values.passwordLength = s.keytextLength;
    } else if (s.keytextLength < values.passwordLength) {
        values.keystringLength = values.passwordLength;
    }

    job.line(line::keystring);
    // With nothing to build, the heading and the question in useKeystring are skipped.
    if (values.keystringLength.value() == 0) return line::fontstringQuestion;
    endLine(job);
    printLine(job, {"Keystring:"});
    const Int16 kl = s.keytextLength, pl = values.passwordLength;
    const Bytes& kt = s.keytext;
    const Bytes& pw = values.passwords;
    // Built in one block of its own: a string made anew for each character
    // would leave every shorter keystring behind in the memory it gave up.
    wipeText(values.keyString);
    values.keyString.reserve(static_cast<std::size_t>(values.keystringLength.value()));
    for (int n = 1; n <= values.keystringLength.value(); ++n) {
        const Int16 i = i16(n);
        job.attempt([&] {
            // Positions count from 1 and wrap round the shorter text: with 5 keytext characters
            // rounds 1 to 5 read positions 2, 3, 4, 5, 1, while 2 password characters give 2, 1,
            // 2, 1, 2.
            s.keySum = s.keySum + codeAt(kt, i % kl + i16(1)) + codeAt(pw, i % pl + i16(1));
        });
        // From here the sum itself picks the position, so the order matters: the keytext pick that
        // follows uses a sum that already holds this password character.
        job.attempt([&] { s.keySum = s.keySum + codeAt(pw, s.keySum % pl + i16(1)); });
        job.attempt([&] { s.keySum = s.keySum + codeAt(kt, s.keySum % kl + i16(1)); });
        job.attempt([&] {
            // The remainder, 0 to 94, gives codes 32 to 126: a sum of 500 leaves 25 and gives code
            // 57, '9'.
            const Bytes c = charFromCode(s.keySum % alphabetSymbols + i16(32));
            appendText(values.keyString, c);
            job.services.console.printText(c);
        });
        job.attempt([&] {
            // The new character must be appended first, because the position picked can be the
            // last one, i. The mask keeps the sum within 0 to 8191, so the next round's codes
            // cannot carry it past 32767.
            s.keySum = (s.keySum + codeAt(values.keyString, s.keySum % i + i16(1))) & i16(8191);
        });
    }
    return line::keystringUsed;
}

// Call it once for each keystring built: a second call would put the wiped buffer in the keytext's
// place.
void takeKeystring(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    s.keytextLength = values.keystringLength;
    // The keystring's own bytes become the keytext, the old keytext's are
    // wiped: no copy of either is left.
    wipeText(s.keytext);
    s.keytext.swap(values.keyString);
    wipeText(values.keyString);
    wipeText(values.passwords);
}

// The keytext is replaced before the question is asked. The answer only decides whether
// keystringToKeytext is set and whether the fontstring may still be declined.
int useKeystring(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keystringUsed);
    takeKeystring(job, values);
    endLine(job);
    values.answers.keystringFontOnly = askLetter(job, question::keystringFontOnly).value() != 0;
    if (values.answers.keystringFontOnly) return line::fontstring;
    s.keystringToKeytext = i16(1);
    return line::fontstringQuestion;
}

// Declining leaves the state's fontString as it stands, since only buildFontstring resets it.
int askFontstring(Job& job, DialogueValues& values) {
    job.line(line::fontstringQuestion);
    if (job.state.fontOnlyAnswer.value() == 0) {
        values.answers.noFontstring = askLetter(job, question::noFontstring).value() != 0;
        if (values.answers.noFontstring) return line::runStart;
    }
    return line::fontstring;
}

// Starting from a fixed order keeps a new build from going on with an earlier shuffle.
void resetFontstring(Job& job) {
    JobState& s = job.state;
    s.fontString.clear();
    for (int c = 32; c <= 126; ++c) s.fontString += static_cast<char>(c);
}

// A negative count makes no pass. runsTotal and runsSsd are added to but not reset here, so they
// must start at zero for the figures to fit these passes.
void permuteFontstring(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    Console& console = job.services.console;
    values.permutationCount = values.answers.permutationCount;
    if (values.permutationCount.value() == 0) values.permutationCount = i16(3);

    const int count = values.permutationCount.value();
    // Counted in int: the pass at 32767 is the last, with no step beyond it.
    for (int p = 1; p <= count; ++p) {
        values.permutationIndex = i16(p);
        job.line(line::permutation);
        printWithoutLineEnd(
            job, {"Pmt", formatNumber(values.permutationIndex), "of", numberToText(count), ":  "});
        Int16 prevFontCode = i16(0), lastDirection = i16(0), runCount = i16(0);
        for (int j = 1; j <= s.alphabetSize.value(); ++j) {
            job.line(line::permutationStep);
            // The characters returned during a pass, printed in turn, show the shuffled order. An
            // empty result counts as code 0.
            const std::optional<unsigned char> moved = keyStep(job);
            const Int16 code = i16(moved.value_or(0));
            job.attempt([&] { console.printText(Bytes(1, static_cast<char>(code.value()))); });
            Int16 direction;
            job.attempt([&] { direction = signOf(code - prevFontCode); });
            prevFontCode = code;
            // The first character has no predecessor and is left out. lastDirection is still 0 at
            // the second, which therefore opens the first run: "ACB" goes up, then down, and
            // counts 2.
            if (j > 1 && lastDirection != direction) {
                job.attempt([&] { runCount += i16(1); });
                lastDirection = direction;
            }
        }
        job.line(line::permutationRuns);
        endLine(job);
        printWithoutLineEnd(job, {formatNumber(runCount), "runs"});
        job.attempt(
            [&] { values.runsTotal = storeSingle(Real(values.runsTotal) + Real(runCount)); });
        // From the second pass on, p - 1 is at least 1 and can divide.
        if (p > 1) {
            job.attempt([&] { values.runsMean = storeSingle(Real(values.runsTotal) / p); });
            job.attempt([&] {
                // The mean already includes this pass: runs of 60 and 66 give a mean of 63, a
                // deviation of 3 and a shown ssd of 3. Earlier deviations are not worked out again
                // for the new mean.
                const Real deviation = Real(runCount) - values.runsMean;
                values.runsSsd = storeSingle(values.runsSsd + deviation * deviation);
            });
            job.attempt([&] {
                console.printText("; mean:");
                console.printNumber(values.runsMean);
                console.printText(" ssd:");
                console.printNumber(squareRoot(Real(values.runsSsd) / (p - 1)));
            });
        }
        endLine(job);
    }
}

// The reset comes before the passes, so a negative count leaves the fontstring in code order.
int buildFontstring(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::fontstring);
    resetFontstring(job);
    clearScreen(job);
    printLine(job, {"Fontstring:  ", s.fontString});
    askNumber(job, question::permutations, values.answers.permutationCount);
    permuteFontstring(job, values);
    return line::runStart;
}

}  // namespace sorvek
