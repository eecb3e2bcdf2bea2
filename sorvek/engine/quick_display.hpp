// The displays of a run on plain integers: what the cipher loop does for a
// character during which no key was polled, inlined in the loop, and the
// time-key points that showCharacter shares.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/displays.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// Line 11 on plain integers, with keySum as `keySum`, when its values show
// that none of its operations can fail: each counter below 32767 (so adding
// 1 cannot pass it), the width of the sweep from 1 up, sweepX below 32767
// and keySum not negative. Then true, with the fields and the five points as
// the checked way leaves them (its operations are not counted: the line that
// follows begins before anything could fail); false, with nothing changed,
// when the checked way has to do it. `beforePoll`: the caller polls next
// (the points need not tell the back end).
[[gnu::always_inline]] inline bool timeKeyPoints(JobState& s, Screens& screens, int keySum,
                                                 bool beforePoll = false) {
    const int c95 = s.tkCounter95.value(), c81 = s.tkCounter81.value(), c69 = s.tkCounter69.value(),
              c59 = s.tkCounter59.value();
    const int sweepX = s.sweepX.value();
    const int width = s.plotWidth.value() - s.sweepTrim.value();
    if (c95 == 32767 || c81 == 32767 || c69 == 32767 || c59 == 32767 || sweepX == 32767 ||
        width < 1 || width > 32767 || keySum < 0)
        return false;
    // The remainder of a counter one past its last place: most often the
    // next place, or 0 after the last one; else a division.
    auto nextOf = [](int counter, int modulus) __attribute__((always_inline)) {
        const int next = counter + 1;
        if (static_cast<unsigned>(next) < static_cast<unsigned>(modulus)) return next;
        return next == modulus ? 0 : next % modulus;
    };
    const int k = static_cast<int>(static_cast<unsigned>(keySum) % 95u);
    const int at95 = nextOf(c95, 95), at81 = nextOf(c81, 81), at69 = nextOf(c69, 69),
              at59 = nextOf(c59, 59);
    s.tkCounter95 = i16(at95);
    s.tkCounter81 = i16(at81);
    s.tkCounter69 = i16(at69);
    s.tkCounter59 = i16(at59);
    const int sweep = sweepX + 1;
    const int laps = static_cast<unsigned>(sweep) < static_cast<unsigned>(width) ? 0
                     : sweep == width                                            ? 1
                                                                                 : sweep / width;
    const int count = s.sweepCount.value() + laps;
    s.sweepCount = i16(count < 32767 ? count : 32767);
    const int x = nextOf(sweepX, width);
    s.sweepX = i16(x);
    const std::array<std::pair<int, int>, 5> points{
        {{at95, k}, {at81 + 99, k}, {at69 + 184, k}, {at59 + 257, k}, {x, k + 96}}};
    // Each place is below its counter's modulus, or the sweep's width, when
    // none is negative: the points then lie within the first 316 columns
    // (or the sweep's) and 191 rows.
    if (beforePoll && (at95 | at81 | at69 | at59 | x) >= 0)
        screens.setPointsWithinBeforePoll(points, std::max(at59 + 257, x), k + 96);
    else if (beforePoll)
        screens.setPointsBeforePoll(points);
    else
        screens.setPoints(points);
    return true;
}

// What the cipher loop holds in its registers of the fields the display of
// a character reads, and what it knows of the input.
struct QuickCharacter {
    Single plainCount = 0;
    std::uint64_t plainTotal = 0;  // the same whole
    int keySum = 0, inIndex = 0, outIndex = 0;
    std::string_view fontString;
    bool stringsAreGlyphs = false;      // keytext and fontString hold glyphs only
    bool inputKnown = false;            // the next byte of the input file is buffered...
    bool inputAtEnd = false;            // ... and is a 26
    Console::Group* strings = nullptr;  // the prints of the strings display, kept by the loop
};

// showCharacter for a character during which no key was polled, with what
// the loop holds in place of those fields, when every operation of it can be
// seen not to fail and none reaches the trap: the same prints and points,
// and the same fields. Then true; false, with nothing done, when
// showCharacter has to do it.
// Inlined in the cipher loop, which passes what its registers hold. The
// loop polls at every character, and a poll draws a frame when one is due:
// the points do not tell the back end themselves (the prints wait anyway).
[[gnu::always_inline]] inline bool showCharacterQuickly(Job& job, const QuickCharacter& c) {
    JobState& s = job.state;
    Console& console = job.services.console;
    Screens& screens = job.services.screens;
    // A copy: its flags stay in registers across the prints and points,
    // which the compiler cannot see leave the table alone.
    const DisplayKind kind = displayKind(s.displayMode.value());
    // The places printed at are on the screen (25 rows, 40 columns at least).
    if (!kind.drawsEachCharacter || !s.polledKey.empty() || console.height() < 25 ||
        console.width() < 40)
        return false;
    // Past 2^24 the count is shown whole, as a text, as the checked way
    // prints it.
    const bool wholeCount = kind.showsCount && c.plainTotal > (std::uint64_t(1) << 24);
    if (kind.correlates) {
        // The coefficient goes the checked way; so does a question to the
        // input the loop cannot answer (its buffer is empty).
        const bool byFile = !s.inFileName.empty();
        if (s.pairCount > 1 && (s.continuousCorr.value() != 0 || (byFile && !c.inputKnown) ||
                                (byFile && c.inputAtEnd)))
            return false;
    }
    if (kind.showsStrings && !c.stringsAreGlyphs) return false;
    // The time-key points come alone; they change nothing when they cannot
    // be done so.
    if (kind.plotsTime) return timeKeyPoints(s, screens, c.keySum, true);

    if (kind.showsStrings) {
        // The count, then the strings.
        if (wholeCount) {
            console.printAt(21, 23, {displayCountText(c.plainCount, c.plainTotal)});
            console.printGlyphsAt(3, 1, s.keytext);
            console.printGlyphsAt(15, 1, c.fontString);
            return true;
        }
        console.printGroupAt(*c.strings, 21, 23, c.plainCount, {3, 1, s.keytext},
                             {15, 1, c.fontString});
        return true;
    }
    if (wholeCount)
        console.printAt(21, 23, {displayCountText(c.plainCount, c.plainTotal)});
    else if (kind.showsCount)
        console.printNumberAt(21, 23, c.plainCount);
    if (kind.plotsKey) {
        // keySum is 0 to 8191 after a step.
        const auto k = static_cast<unsigned>(c.keySum);
        const auto at = [](unsigned v) { return static_cast<int>(v); };
        // Within the first 315 columns, and as many rows as k / 64 + 1.
        screens.setPointsWithinBeforePoll(
            std::array<std::pair<int, int>, 3>{{{at(k % 95), at(k / 95)},
                                                {at((k & 127) + 109), at(k / 128)},
                                                {at((k & 63) + 251), at(k / 64)}}},
            314, k / 64 > 32767 ? -1 : at(k / 64));
    }
    if (kind.correlates) screens.setPointsBeforePoll({{1 + c.inIndex, 1 + c.outIndex}});
    return true;
}

}  // namespace sorvek
