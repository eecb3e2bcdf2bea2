// The options of the key stream, the display of the run and its graphics
// screen, and the passwords with their check line.
#pragma once
#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// Line 50: autokey, generator and security level (at least 1).
int askOptions(Job& job);
// Lines 51 and 52: the display (only for plaintext from a file) and, for
// the plotting displays, the graphics screen and its width.
int askDisplay(Job& job);
// Lines 53 and 54: the passwords (masked), their check line and redo; they
// give keySum its first value and become the keytext when it is empty.
int askPasswords(Job& job, DialogueValues& values);

// The pixel width that goes with a graphics screen number.
int plotWidthFor(int screen);

}  // namespace sorvek
