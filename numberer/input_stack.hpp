// The include rules of numberer: which file a pass may push on the job's
// input stack, and the popping of the levels that have no line left, both
// shown on the progress screen.
#pragma once
#include <string_view>

namespace numberer {

struct Job;

// Pushes the named file on the input stack and shows it; false when it is
// refused: the stack is full, the name is the output file's or that of an
// open level, or no readable file has that name.
bool OpenInputFile(Job& job, std::string_view name);
// Pops (and clears on the screen) every level that has no line left; true
// when no level is left.
bool InputExhausted(Job& job);

}  // namespace numberer
