// The live displays of a run: plaintext, blank, strings, out-in plot with the
// correlation, key plot and time-key plot, and the keys that switch them.
#pragma once
#include <cstdint>

#include "sorvek/job/job.hpp"

namespace sorvek {

// Line 7. Once a graphics screen was used in the job, adds the pair
// (inIndex, outIndex) of the character's last symbol to the sums.
void recordPair(Job& job);
// The whole sums of the pair (x, y) from the 2^24th pair on (see
// JobState::pairsOf).
void addWholePair(JobState& s, int x, int y);

// The single sums of recordPair, single by single in its order.
inline void addSinglePair(JobState& s, int x, int y) {
    const Single fx = static_cast<Single>(x), fy = static_cast<Single>(y);
    s.pairCount += 1;
    s.sumY += fy;
    s.sumX += fx;
    s.sumYY += fy * fy;
    s.sumXX += fx * fx;
    s.sumXY += fx * fy;
}

// The sums of recordPair for the pair (x, y) of symbols (0 to 94 each), and
// the pair counted whole.
inline void addPair(JobState& s, int x, int y) {
    addSinglePair(s, x, y);
    // Up to 2^24 pairs the single counts them exactly, and one count of the
    // pair is all the loop does for the whole sums.
    if (s.pairCount < 16777216.0f) [[likely]]
        ++s.pairsOf[static_cast<std::size_t>(x * 95 + y)];
    else
        addWholePair(s, x, y);
}

// Where the singles of a run stop counting: past it the displays show and
// use the whole counts.
inline constexpr std::uint64_t singleCountLimit = std::uint64_t(1) << 24;

// The text of a count on a display: as the single shows it, and past 2^24
// the whole count, at least as long as the single's last text (" 1.677722E+7
// ") so that it covers that.
Bytes displayCountText(Single single, std::uint64_t total);

// Lines 8 to 12. The character's display, then the polled key.
void showCharacter(Job& job);

// Lines 14 and 15: the labels of the current display.
void drawDisplayLabels(Job& job);

// Line 13. Clears the screen and the time-key counters; switches to graphics
// screen 1 when a plotting display starts on the text screen.
void clearDisplay(Job& job);

// The dotted frame of the out-in plot (part of line 65 of the run).
void drawPlotFrame(Job& job);

}  // namespace sorvek
