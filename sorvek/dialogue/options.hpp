// The options of the key stream, the display of the run and its graphics
// screen, and the passwords with their check line.
#pragma once
#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// The set-up from the answers, which the lines below share.
// Autokey, generator and security level (at least 1).
void takeKeyStreamOptions(Job& job, const DialogueAnswers& answers);
// The display of the run and its continuous correlation.
void takeDisplay(Job& job, const DialogueAnswers& answers);
// For a plotting display: the graphics screen (0 is 1) and its width.
void takePlotScreen(Job& job, const DialogueAnswers& answers);

// The check line of passwords: length, check sum and key value, as the
// dialogue shows them beside the two check characters.
struct PasswordSums {
    Int16 length, check, keySum;
};
PasswordSums passwordSums(const Bytes& passwords);
// " 3 chrs; chk: 294  590 fN": what the check line shows before " (R)edo".
Bytes checkLineText(const PasswordSums& sums);
// The answers' passwords: keySum from them (0 when they are empty), and
// kept for the keystring. Gives their check sum.
Int16 takePasswords(Job& job, DialogueValues& values);
// Line 54's rule: the passwords are the keytext when it is empty.
void takePasswordsAsKeytext(Job& job, const DialogueValues& values);

// Line 50: autokey, generator and security level (at least 1).
int askOptions(Job& job, DialogueValues& values);
// Lines 51 and 52: the display (only for plaintext from a file) and, for
// the plotting displays, the graphics screen and its width.
int askDisplay(Job& job, DialogueValues& values);
// Lines 53 and 54: the passwords (masked), their check line and redo; they
// give keySum its first value and become the keytext when it is empty.
int askPasswords(Job& job, DialogueValues& values);

// The pixel width that goes with a graphics screen number.
int plotWidthFor(int screen);

}  // namespace sorvek
