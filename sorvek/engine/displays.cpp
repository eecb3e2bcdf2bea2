/*
 * Draws the live display of a cipher run, keeps the statistics of its symbol pairs, and acts on
 * the keys pressed meanwhile. For each character recordPair() must run before showCharacter(), so
 * that a coefficient includes the newest pair. What showCharacter() draws follows from the
 * display's entry in displayKinds, and it ends by passing the polled key on to be handled. All
 * state lies in JobState, so the sums outlive a change of display. Where the screen is cleared,
 * clearDisplay() comes before drawDisplayLabels(), which would otherwise lose its text.
 */
#include "sorvek/engine/displays.hpp"
#include "sorvek/job/lines.hpp"

#include <algorithm>
#include <cmath>

#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/quick_display.hpp"
#include "sorvek/engine/transform.hpp"

#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

namespace {

// Products of the whole sums need more than 64 bits.
__extension__ typedef __int128 Wide;

// The coefficient from the whole sums, past 2^24 pairs: the spreads and the
// covariance exactly, so that it stays within [-1, 1] (and a zero spread is
// zero) however long the run.
void showWholeCorrelation(Job& job) {
    JobState& s = job.state;
    // Each spread is n squared times a variance. With 2^25 pairs of x = 94, n * wholeSumXX is
    // about 9.9e18, already past the 9.2e18 of a signed 64-bit integer.
    const Wide n = static_cast<Wide>(s.pairTotal);
    const Wide spreadX = n * s.wholeSumXX - Wide(s.wholeSumX) * s.wholeSumX;
    const Wide spreadY = n * s.wholeSumYY - Wide(s.wholeSumY) * s.wholeSumY;
    const Wide covariance = n * s.wholeSumXY - Wide(s.wholeSumX) * s.wholeSumY;
    if (spreadX <= 0 || spreadY <= 0) {
        s.corrDenominator = 0;
        return;
    }
    // The spreads are converted before they are multiplied: their product grows with the fourth
    // power of n, and from about 2^27 pairs on it could pass 128 bits.
    const Real denominator = std::sqrt(static_cast<Real>(spreadX) * static_cast<Real>(spreadY));
    s.corrDenominator = storeSingle(denominator);
    // The clamp takes up the rounding of the root and the division, which could put a perfect
    // correlation a hair past 1.
    const Single r = static_cast<Single>(
        std::clamp(static_cast<Real>(covariance) / denominator, Real(-1), Real(1)));
    printLineAt(job, 15, 22, {formatNumber(r, 7), "      "});
    printLineAt(job, 17, 13, {displayCountText(s.pairCount, s.pairTotal)});
}

void showCorrelation(Job& job) {
    JobState& s = job.state;
    // pairTotal stays 0 until addWholePair() takes over, and at exactly 2^24 pairs the single sums
    // still serve.
    if (s.pairTotal > singleCountLimit) {
        showWholeCorrelation(job);
        return;
    }
    // For the pairs (1,3), (2,1), (3,2) both spreads are 14 * 3 - 6 * 6 = 6, the denominator is 6
    // and the numerator 11 * 3 - 36 = -3, so -.5 is shown.
    const Real n = s.pairCount;
    const Real spreadX = Real(s.sumXX) * n - Real(s.sumX) * Real(s.sumX);
    const Real spreadY = Real(s.sumYY) * n - Real(s.sumY) * Real(s.sumY);
    const Real product = spreadX * spreadY;
    // Rounding of the single sums can push a zero spread below 0: shown
    // like a zero denominator, as nothing.
    if (!(product > 0)) {
        s.corrDenominator = 0;
        return;
    }
    job.attempt([&] { s.corrDenominator = storeSingle(squareRoot(product)); });
    if (s.corrDenominator == 0) return;
    const Single r = static_cast<Single>((Real(s.sumXY) * n - Real(s.sumX) * Real(s.sumY)) /
                                         Real(s.corrDenominator));
    // The blanks wipe the tail of a longer text: " 0 " with six blanks fills the nine cells of "
    // .9819805".
    printLineAt(job, 15, 22, {formatNumber(r, 7), "      "});
    printNumberAt(job, 17, 13, s.pairCount);
}

void handleKey(Job& job) {
    JobState& s = job.state;
    job.line(line::displayKey);
    // Esc changes nothing here, neither the screen nor the display.
    if (s.polledKey.empty() || s.polledKey == "\x1b") return;
    if (s.polledKey == " ") {
        clearDisplay(job);
        drawDisplayLabels(job);
        return;
    }
    // The place in "CPBSOKT=cpbsokt" modulo 8 makes both cases equal: K is at 6 and k at 14, both
    // give 6, and 6 - 2 is the code of the key plot. A key not found, and the filler at 8, give 0.
    Int16 c;
    job.attempt([&] {
        c = findText(i16(1), Bytes(runDisplayKeys), s.polledKey) % i16(display_letters::runModulus);
    });
    const DisplayKind& kind = displayKind(s.displayMode.value());
    // The toggle redraws the labels over the old ones without clearing, so the plotted points
    // stay. On other displays C goes on below as an ordinary key.
    if (c.value() == display_letters::toggleCorrelation && kind.correlates) {
        job.attempt([&] { s.continuousCorr = (s.continuousCorr + i16(1)) & i16(1); });
        drawDisplayLabels(job);
        return;
    }
    if (c.value() >= display_letters::firstDisplayKey) {
        // The new mode must be set first, because clearDisplay() and drawDisplayLabels() both go
        // by it.
        s.displayMode = c - i16(display_letters::firstDisplayKey);
        clearDisplay(job);
        drawDisplayLabels(job);
        return;
    }
    if (kind.correlates) return;
    if (kind.plotsTime) {
        if (s.sweepTrim.value() != 0) {
            s.sweepTrim = i16(0);
        } else {
            // The sweep is cut to end where it stands: at sweepX 100 the trim is 220 and the width
            // 100. At sweepX 0 the modulo gives a trim of 0, which keeps the width, a divisor in
            // showCharacter(), from becoming 0.
            job.attempt([&] { s.sweepTrim = (s.plotWidth - s.sweepX) % s.plotWidth; });
            // Before the first sweep is complete no point lies beyond the new width, so the plot
            // can stay.
            if (s.sweepCount.value() == 0) return;
        }
    }
    clearDisplay(job);
    drawDisplayLabels(job);
}

}  // namespace

Bytes displayCountText(Single single, std::uint64_t total) {
    if (total <= singleCountLimit) return formatNumber(single);
    Bytes text = formatNumber(static_cast<Real>(total), 15);
    const std::size_t singleLength = 13;  // " 1.677722E+7 "
    // " 16777217 " has ten characters and gets three blanks.
    if (text.size() < singleLength) text.append(singleLength - text.size(), ' ');
    return text;
}

void addWholePair(JobState& s, int x, int y) {
    // A pairTotal of 0 marks the first call. pairsOf then holds the pairs before this one, and the
    // present pair is added below like any later one.
    if (s.pairTotal == 0) {
        // The 2^24th pair: the whole sums of those counted so far.
        for (int px = 0; px < 95; ++px)
            for (int py = 0; py < 95; ++py) {
                const std::int64_t n = s.pairsOf[static_cast<std::size_t>(px * 95 + py)];
                s.pairTotal += static_cast<std::uint64_t>(n);
                s.wholeSumX += n * px;
                s.wholeSumY += n * py;
                s.wholeSumXX += n * px * px;
                s.wholeSumYY += n * py * py;
                s.wholeSumXY += n * px * py;
            }
        s.pairsOf.fill(0);
    }
    const std::int64_t wx = x, wy = y;
    ++s.pairTotal;
    s.wholeSumX += wx;
    s.wholeSumY += wy;
    s.wholeSumXX += wx * wx;
    s.wholeSumYY += wy * wy;
    s.wholeSumXY += wx * wy;
}

void recordPair(Job& job) {
    JobState& s = job.state;
    job.line(line::pairStatistics);
    // Going back to a text display by key leaves screenMode at 1, so the sums go on there.
    if (s.screenMode.value() == 0) return;
    const int x = s.inIndex.value(), y = s.outIndex.value();
    // The loop gives symbols only; anything else would have no count.
    if (x >= 0 && x < 95 && y >= 0 && y < 95)
        addPair(s, x, y);
    else
        addSinglePair(s, x, y);
}

void showCharacter(Job& job) {
    JobState& s = job.state;
    const DisplayKind& kind = displayKind(s.displayMode.value());

    if (s.polledKey.empty() && kind.showsCount) {
        if (s.plainTotal > singleCountLimit)
            printLineAt(job, 21, 23, {displayCountText(s.plainCount, s.plainTotal)});
        else
            printNumberAt(job, 21, 23, s.plainCount);
    }

    job.line(line::stringsAndKeyPlot);
    if (kind.showsStrings) {
        printLineAt(job, 3, 1, {s.keytext});
        printLineAt(job, 15, 1, {s.fontString});
    }
    if (kind.plotsKey) {
        // keySum in three plots, 95, 128 and 64 points wide.
        const int k = s.keySum.value();
        plotPoints(job, {{k % 95, k / 95}, {(k & 127) + 109, k / 128}, {(k & 63) + 251, k / 64}});
    }

    job.line(line::outInPlot);
    if (kind.correlates) {
        // The 1 added moves symbols 0 to 94 inside the frame, whose lines lie at 0 and 96.
        plotPoint(job, 1 + s.inIndex.value(), 1 + s.outIndex.value());
        // The file is asked for its end only when there is an input file name; with keyboard input
        // a key or the continuous mode must bring the coefficient.
        bool due = false;
        job.attempt([&] {
            due = s.pairCount > 1 &&
                  (!s.polledKey.empty() || s.continuousCorr.value() != 0 ||
                   (!s.inFileName.empty() &&
                    job.services.files.atEndOfFile(fileNumber::input).value() != 0));
        });
        if (due) showCorrelation(job);
    }

    job.line(line::timeKeyPlot);
    // On plain integers when none of it can fail, else step by step.
    if (kind.plotsTime &&
        (checkedWaysOnly || !timeKeyPoints(s, job.services.screens, s.keySum.value()))) {
        // The key's symbol against four counters, and the sweep under them.
        Int16 k;
        job.attempt([&] { k = s.keySum % alphabetSymbols; });
        struct Panel {
            Int16 JobState::*counter;
            int modulus, left;
        };
        // Each counter has a panel as wide as its modulus. Characters 95 apart share a column of
        // the first panel, characters 81 apart one of the second.
        static constexpr Panel panels[] = {{&JobState::tkCounter95, 95, 0},
                                           {&JobState::tkCounter81, 81, 99},
                                           {&JobState::tkCounter69, 69, 184},
                                           {&JobState::tkCounter59, 59, 257}};
        for (const Panel& p : panels) {
            Int16& counter = s.*p.counter;
            job.attempt([&] { counter = (counter + i16(1)) % i16(p.modulus); });
            plotPoint(job, counter.value() + p.left, k.value());
        }
        Int16 w;
        job.attempt([&] { w = s.plotWidth - s.sweepTrim; });
        job.attempt([&] { s.sweepX += i16(1); });
        // Only "a sweep has completed" is ever asked of the count; it stops at
        // the top instead of overflowing, which would retry for ever.
        job.attempt([&] {
            const int count = s.sweepCount.value() + (s.sweepX / w).value();
            s.sweepCount = i16(count < 32767 ? count : 32767);
        });
        // This must follow the count, which needs sweepX before it is cut back to the width.
        job.attempt([&] { s.sweepX = s.sweepX % w; });
        plotPoint(job, s.sweepX.value(), k.value() + 96);
    }

    // The key comes last, so a clearing takes away this character's point as well.
    handleKey(job);
}

void drawDisplayLabels(Job& job) {
    JobState& s = job.state;
    const DisplayKind& kind = displayKind(s.displayMode.value());
    job.line(line::displayLabels);
    if (kind.showsStrings) {
        moveCursor(job, 1, 1);
        printLine(job, {"Keystring:"});
        moveCursor(job, 13, 1);
        printLine(job, {"Fontstring:"});
    }
    if (kind.correlates) {
        moveCursor(job, 15, 1);
        printLine(job, {"Correlation coeff. = "});
        // The empty line puts "Data pairs: " on row 17, where showCorrelation() writes the count
        // from column 13.
        printLine(job, {""});
        printLine(job, {"Data pairs: "});
        printLine(job, {"Key C toggles auto/manual"});
        // The 26 blanks cover the 25 characters of the other text when C redraws the labels in
        // place.
        const bool continuous = s.continuousCorr.value() != 0;
        printLine(job, {continuous ? Bytes(26, ' ') : Bytes("ENTER updates correlation")});
    }
    job.line(line::countLabels);
    if (kind.showsCount) {
        moveCursor(job, 21, 1);
        printLine(job, {"Plaintext characters: "});
        printLine(job, {"Spacebar clears screen"});
        printLine(job, {"Keys P,B,S,O,K,T change display"});
    }
}

void clearDisplay(Job& job) {
    JobState& s = job.state;
    job.line(line::displayCleared);
    // sweepTrim is not reset here: after Space a trimmed sweep keeps its width.
    s.tkCounter95 = s.tkCounter81 = s.tkCounter69 = s.tkCounter59 = i16(0);
    s.sweepX = s.sweepCount = i16(0);
    clearScreen(job);
    // Once screenMode is set, later clearings keep the screen. plotWidth is set along with it,
    // since the sweep divides by a width taken from it.
    if (s.screenMode.value() == 0 && displayKind(s.displayMode.value()).pixelScreen) {
        job.attempt([&] { job.services.screens.selectScreen(i16(1)); });
        s.plotWidth = i16(320);
        s.screenMode = i16(1);
    }
}

void drawPlotFrame(Job& job) {
    for (int k = 0; k <= 1; ++k) {
        // n + n / 4 leaves out each fifth place: 3 gives 3, 4 gives 5, and 77 gives 96, the far
        // corner.
        for (int n = 0; n <= 77; ++n) plotPoint(job, n + n / 4, 96 * k);
        for (int m = 1; m <= 77; ++m) plotPoint(job, 96 * k, m + m / 4);
    }
}

}  // namespace sorvek
