// The answers of a job: what the dialogue's questions are asked for, or the
// command line's options give, in one record. The set-up of the key and the
// run take it from here, whichever filled it, so a ciphertext cannot depend
// on how it was asked for. A value-initialised record holds the answers of
// ENTER everywhere (an encryption needs its file names besides).
#pragma once
#include <vector>

#include "sorvek/job/job_state.hpp"

namespace sorvek {

// One choice of the keytext menu, applied in the order the menu took them.
struct KeytextChange {
    enum class Kind { cut = 1, add = 2, substitute = 3, none = 4 };
    Kind kind = Kind::cut;
    Int16 cutLength;  // cut: above 0 keeps that many leading characters
    Bytes file;       // add, substitute: the file read into the keytext
};

struct DialogueAnswers {
    bool encrypt = false;
    Bytes inFileName;   // "" = typed at the keyboard (encrypting only)
    Bytes outFileName;  // "" = shown only (decrypting only)
    std::vector<KeytextChange> keytextChanges;
    Bytes keyfileName;  // "" = no keyfile
    Single skipCount = 0;
    Int16 keyfileFontOnly;  // the letter prompt's answer: 0 no, 1 to 4 yes
    Int16 addCount;         // random keyfile characters (the dialogue's only)
    Int16 autokey;          // 0 off; 1 (N) or 2 (n) on
    Int16 generator;        // 0 off; 1 to 4 on
    Int16 securityLevel;    // below 1 is 1
    Int16 displayMode;      // a display:: code (engine/display_table.hpp)
    Int16 continuousCorr;
    Int16 screenMode;  // 0: screen 1
    Bytes passwords;
    bool keystringFontOnly = false;
    bool noFontstring = false;
    Int16 permutationCount;  // 0: three
};

}  // namespace sorvek
