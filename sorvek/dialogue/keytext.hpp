// The keytext (the resident keytext cut, extended, replaced or dropped) and
// the keyfile (named, skipped, optionally for the fontstring only, with
// random characters from key taps appended when encrypting).
#pragma once
#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// The set-up of the keytext and the keyfile from the answers, which the
// dialogue's lines below share.
// The keytext cut to `length` characters when that is above 0.
void cutKeytextTo(Job& job, Int16 length);
// The file `name` (as keyfileName) appended to the keytext as #2, up to 255
// characters in all, and closed.
void readIntoKeytext(Job& job, const Bytes& name);
// The keytext: the resident keytext with the answers' menu choices applied
// in their order.
void prepareKeytext(Job& job, const Bytes& residentKeytext, const DialogueAnswers& answers);
// The keyfile's name, skip count and fontstring-only answer.
void takeKeyfile(Job& job, const DialogueAnswers& answers);
// The keyfile opened for reading as #2 and its first skipCount bytes passed.
void openKeyfileAndSkip(Job& job);

// Lines 42 to 45 prepare the keytext; the menu repeats until it is left
// with ENTER (or any key that is no option) or with N.
// Line 42: the keytext starts as the resident keytext.
int restoreKeytext(Job& job, const Bytes& residentKeytext, DialogueValues& values);
// Line 43: the keytext and its menu "CASN=casn".
int showKeytextMenu(Job& job, DialogueValues& values);
// Line 44: the cut length; above 0 keeps that many leading characters.
int cutKeytext(Job& job, DialogueValues& values);
// Line 45: a file added to (or, after S, substituted for) the keytext, at
// most 255 characters in all; an empty name restores the resident keytext.
int readKeytextFile(Job& job, DialogueValues& values);

// Lines 46 to 48 prepare the keyfile.
// Line 46: "Keyfile? ", the skip, fontstring only, and (encrypting) the
// number of random characters; an empty name means no keyfile.
int askKeyfile(Job& job, DialogueValues& values);
// Line 47: random characters from the taps of the keys, appended to #2.
int addRandomCharacters(Job& job, DialogueValues& values);
// Line 48: the keyfile opened for reading as #2 and skipped.
int openKeyfile(Job& job);

}  // namespace sorvek
