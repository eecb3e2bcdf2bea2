// The live displays of a run: plaintext, blank, strings, out-in plot with the
// correlation, key plot and time-key plot, and the keys that switch them.
#pragma once
#include "sorvek/job/job.hpp"

namespace sorvek {

// Line 7. Once a graphics screen was used in the job, adds the pair
// (inIndex, outIndex) of the character's last symbol to the sums.
void recordPair(Job& job);
// The sums of recordPair, single by single in its order, for the pair (x, y).
inline void addPair(JobState& s, Single x, Single y) {
    s.pairCount += 1;
    s.sumY += y;
    s.sumX += x;
    s.sumYY += y * y;
    s.sumXX += x * x;
    s.sumXY += x * y;
}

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
