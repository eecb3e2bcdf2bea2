// The answers of a whole dialogue as a key script, each question by name, so
// that a test says only what it answers differently. A field holds the keys
// typed at its question; nullopt (sorvek) for a question that is not asked.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sorvek/dialogue/question_table.hpp"

namespace testkit {

// One job of sorvek, in the order of its questions (the table of sorvek's
// questions, sorvek/dialogue/question_table.hpp). The defaults encrypt
// plain.txt into cipher.txt with the resident keytext and no keyfile, the
// plaintext display, the password "pw", and no rerun.
struct SorvekAnswers {
    using Answer = std::optional<std::string>;
    Answer mode = "e";
    Answer input = "plain.txt{Enter}";
    Answer keytextMenu = "{Enter}";
    Answer keyfile = "{Enter}";
    Answer skip, fontOnly, addRandom, taps;  // asked with a keyfile
    Answer output = "cipher.txt{Enter}";
    Answer autokey = "{Enter}", generator = "{Enter}", security = "{Enter}";
    Answer display = "{Enter}";  // asked when the input is a file
    Answer correlation, screen;  // asked for the out-in display; for a plotting one
    Answer passwords = "pw{Enter}", redo = "{Enter}";
    Answer keystringFontOnly = "{Enter}", noFontstring = "{Enter}";
    Answer permutations = "{Enter}";
    Answer typed;     // the plaintext typed during the run, or the keys polled during it
    Answer afterRun;  // the key that ends the last screen of the run
    Answer overwriteInput = "{Enter}";
    Answer rename, overwriteKeyfile;
    Answer rerun = "{Enter}";
    Answer extra;  // keys after the last question (for the next job, or none)

    // A decryption of `input` into `output` ("" : onto the screen only) with
    // the other defaults.
    static SorvekAnswers decrypt(const std::string& input, const std::string& output);
    // With a keyfile, the skip and the answers after it (`addRandom` only
    // when encrypting).
    SorvekAnswers& withKeyfile(const std::string& name, const std::string& skipCount = "");
    // The display by its letter (P: the plaintext, by ENTER), with the
    // defaults of its further questions.
    SorvekAnswers& withDisplay(char letter);
    // Up to the start of the run: no answers after it.
    SorvekAnswers& upToTheRun();
    // No answers after the question's: the key script ends there.
    SorvekAnswers& endAfter(Answer SorvekAnswers::*question);
    // ESC at the question: the job is abandoned there, and only the rerun
    // question follows.
    SorvekAnswers& escapeAt(Answer SorvekAnswers::*question);

    // The answer that holds the keys of the table's question (the menu's own
    // questions are keys of the keytext menu's answer).
    static Answer SorvekAnswers::*answerOf(sorvek::question::Id id);

    std::string script() const;
};

// One job of numberer's dialogue. The defaults number MAIN.BAS into OUT.BAS
// from 100 in steps of 10, comments and blanks kept, the conditional digits
// as they are.
struct NumbererAnswers {
    std::string input = "MAIN.BAS";
    // Outputs refused before `output` (the input's name, say), each asked again.
    std::vector<std::string> refusedOutputs{};
    std::string output = "OUT.BAS";
    std::string start{}, step{};  // typed before ENTER; "" takes the default
    std::string comments = "N";   // the key at "Suppress Comments ?"
    std::string blanks = "N";     // the key at "Eliminate Blanks ?"
    std::string conditionals{};   // the digits switched before the end key
    std::string end = "{Enter}";  // the key that ends the questions
    std::string before{};         // keys before the first question

    // The two yes/no keys at once ("yn": suppress comments, keep blanks),
    // and the conditional digits after them ("NY13").
    NumbererAnswers& yesNo(const std::string& keys);
    std::string script() const;
};

}  // namespace testkit
