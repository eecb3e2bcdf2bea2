// The keystring, built from the keytext and the passwords, which then takes
// the keytext's place; and the fontstring, the printable characters shuffled
// by whole passes of key steps, with the runs statistic of every pass.
#pragma once
#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// Lines 55 and 56: the keystring, as long as the longer of keytext and
// passwords (none when both are empty).
int buildKeystring(Job& job, DialogueValues& values);
// The set-up from the answers, which the lines share.
// The keystring built becomes the keytext.
void takeKeystring(Job& job, DialogueValues& values);
// The fontstring: the printable characters in order.
void resetFontstring(Job& job);
// The answers' number of permutations of it (0 is 3), each a pass of key
// steps, shown with the runs statistic.
void permuteFontstring(Job& job, DialogueValues& values);

// Line 57: the keystring becomes the keytext; "(F)or fontstring only".
int useKeystring(Job& job, DialogueValues& values);
// Line 58: "(N)o fontstring", unless the keyfile serves the fontstring only.
int askFontstring(Job& job, DialogueValues& values);
// Lines 59 to 62: the fontstring and its permutations.
int buildFontstring(Job& job, DialogueValues& values);

}  // namespace sorvek
