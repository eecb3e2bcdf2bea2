// The questions of a job, in the order the dialogue asks them: one table
// of what each one is, which the dialogue, the key's set-up without
// questions, the command line (its options, its help and its refusals) and
// the test kit's answers all read. A question added here reaches all of
// them, or a test that walks the table says which one it misses.
#pragma once
#include <array>
#include <string_view>

#include "sorvek/engine/display_table.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {

namespace question {
// By the order of the dialogue.
enum Id : int {
    mode,
    input,
    keytextMenu,
    keytextCut,
    keytextFile,
    keyfile,
    skip,
    fontOnly,
    addRandom,
    taps,
    output,
    autokey,
    generator,
    security,
    display,
    correlation,
    screen,
    passwords,
    redo,
    keystringFontOnly,
    noFontstring,
    permutations,
    overwriteInput,
    rename,
    overwriteKeyfile,
    rerun,
    count
};
}  // namespace question

// What a question takes.
enum class Takes {
    letter,    // one key: its place in the letters (from 1), 0 for any other
    number,    // a number and ENTER (ENTER alone: 0)
    fileName,  // a file name and ENTER, after the listing of the directory
    text,      // a line
    keys,      // keys tapped until enough, or ESC
};

// The file a line works on: a file question's, or one opened or read there.
enum class FileRole { none, input, keytextFile, keyfile, output };

struct QuestionRow {
    question::Id id;
    int line;               // the line that asks it
    std::string_view name;  // its name: the test kit's answer, the tests' messages
    // What the question prints before "? " (for a letter or a number: the
    // text given to the ask); empty where the job makes it (the file labels).
    std::string_view prompt;
    // A part of the screen, and of the man page, that shows it is asked.
    std::string_view shown;
    Takes takes;
    std::string_view letters;  // a letter question's keys, by their place
    FileRole file;             // a file question's file
    // The question whose answer holds this one's in the test kit: the
    // keytext menu's own questions are keys of the menu's answer.
    question::Id answeredWith;
    std::string_view askedWhen;  // when it is asked, from the answers before it
    // The command line's spellings of its answer (blanks between them), or
    // why the command line has none.
    std::string_view options;
    std::string_view noOption;
    // How an error at it is recovered.
    std::string_view recovery;
};

// clang-format off
inline constexpr std::array<QuestionRow, question::count> questionRows{{
    {question::mode, line::mode, "mode", "(E)ncrypt or (D)ecrypt", "(E)ncrypt or (D)ecrypt?",
     Takes::letter, "DdEe", FileRole::none, question::mode, "always", "encrypt decrypt",
     "", "any other key beeps and asks again"},
    {question::input, line::inputFile, "input", "", "file to", Takes::fileName, "",
     FileRole::input, question::input, "always", "INPUT", "", "a file that cannot be read asks again"},
    {question::keytextMenu, line::keytextMenu, "keytextMenu", "   (N)o resident keytext",
     "(N)o resident keytext?", Takes::letter, "CASN=casn", FileRole::none,
     question::keytextMenu, "always, and again after C, A and S", "--cut-keytext --add-keytext --substitute-keytext --no-resident-keytext", "", "none needed"},
    {question::keytextCut, line::keytextCut, "keytextCut", "", "Cut from", Takes::number, "",
     FileRole::none, question::keytextMenu, "after C at the keytext menu", "--cut-keytext", "",
     "a number that does not fit asks again"},
    {question::keytextFile, line::keytextFile, "keytextFile", "Resident keytext file? ",
     "Resident keytext file?", Takes::fileName, "", FileRole::keytextFile, question::keytextMenu,
     "after A or S at the keytext menu", "--add-keytext --substitute-keytext", "", "a file that cannot be read asks again"},
    {question::keyfile, line::keyfile, "keyfile", "Keyfile? ", "Keyfile?", Takes::fileName, "",
     FileRole::keyfile, question::keyfile, "always", "--keyfile", "",
     "a keyfile that cannot be read or appended to asks again"},
    {question::skip, line::keyfile, "skip", "   Skip 0 characters", "Skip 0 characters?",
     Takes::number, "", FileRole::none, question::skip, "with a keyfile", "--keyfile-skip", "",
     "a number that does not fit asks again"},
    {question::fontOnly, line::keyfile, "fontOnly", "   (F)or fontstring only",
     "(F)or fontstring only?", Takes::letter, "FfYy", FileRole::none, question::fontOnly,
     "with a keyfile", "--keyfile-for-fontstring-only", "", "none needed"},
    {question::addRandom, line::keyfile, "addRandom", "   Add 0 random characters to keyfile",
     "Add 0 random characters to keyfile?", Takes::number, "", FileRole::none,
     question::addRandom, "with a keyfile, encrypting", "",
     "random keyfile characters come from keys tapped at the screen",
     "a number that does not fit asks again"},
    {question::taps, line::randomCharacters, "taps", "", "Tap keys randomly; (ESC) ends",
     Takes::keys, "", FileRole::keyfile, question::taps, "after a count of random characters", "",
     "random keyfile characters come from keys tapped at the screen",
     "a keyfile that cannot be written asks for the keyfile again"},
    {question::output, line::outputFile, "output", "", "Ciphertext file?", Takes::fileName, "",
     FileRole::output, question::output, "always", "-o --output", "",
     "a name that cannot be written, or one of the job's inputs, asks again"},
    {question::autokey, line::keyStreamOptions, "autokey", "(N)o autokey", "(N)o autokey?",
     Takes::letter, "Nn", FileRole::none, question::autokey, "always", "--checksum-feedback", "", "none needed"},
    {question::generator, line::keyStreamOptions, "generator", "(U)se pseudorandom generator",
     "(U)se pseudorandom generator?", Takes::letter, "UuYy", FileRole::none, question::generator,
     "always", "--generator", "", "none needed"},
    {question::security, line::keyStreamOptions, "security", "Security level 1",
     "Security level 1?", Takes::number, "", FileRole::none, question::security, "always", "--security-level", "",
     "a number that does not fit asks again"},
    {question::display, line::display, "display", displayKinds[display::count - 1].menuLine,
     "(T)ime-key?", Takes::letter, dialogueDisplayLetters, FileRole::none, question::display,
     "when the input is a file", "",
     "no screen: the run shows nothing, as the blank display", "none needed"},
    {question::correlation, line::display, "correlation", "   (C)ontinuous correlation",
     "(C)ontinuous correlation?", Takes::letter, "CcYy", FileRole::none, question::correlation,
     "for a display that correlates (out-in)", "", "no screen: the run shows no display",
     "none needed"},
    {question::screen, line::plotScreen, "screen", "   Screen 1 for pixel plot",
     "Screen 1 for pixel plot?", Takes::number, "", FileRole::none, question::screen,
     "for a plotting display", "", "no screen: the run shows no display",
     "a screen that cannot be shown is screen 1"},
    {question::passwords, line::passwords, "passwords", "Passwords? ", "Passwords?", Takes::text,
     "", FileRole::none, question::passwords, "always", "--passwords-file --passwords-fd --no-passwords", "", "none needed"},
    {question::redo, line::passwords, "redo", " (R)edo", "(R)edo?", Takes::letter, "RrYy",
     FileRole::none, question::redo, "after passwords that are not empty", "",
     "passwords typed at the terminal are asked twice when encrypting, and a file or a "
     "descriptor gives them once",
     "none needed"},
    {question::keystringFontOnly, line::keystringUsed, "keystringFontOnly",
     "   (F)or fontstring only", "Keystring:", Takes::letter, "FfYy", FileRole::none,
     question::keystringFontOnly, "when there is a keytext or passwords", "--keystring-for-fontstring-only", "", "none needed"},
    {question::noFontstring, line::fontstringQuestion, "noFontstring", "(N)o fontstring",
     "(N)o fontstring?", Takes::letter, "Nn", FileRole::none, question::noFontstring,
     "unless the keyfile or the keystring serves the fontstring only", "--no-fontstring", "", "none needed"},
    {question::permutations, line::fontstring, "permutations", "   3 permutations",
     "3 permutations?", Takes::number, "", FileRole::none, question::permutations,
     "when a fontstring is built", "--permutations", "", "a number that does not fit asks again"},
    {question::overwriteInput, line::inputOverwrite, "overwriteInput", "", "(O)verwrite",
     Takes::letter, "OoYy", FileRole::none, question::overwriteInput,
     "after a complete run from a file, unless decrypting onto the screen", "--wipe-input", "",
     "a file that cannot be overwritten is kept, and says so"},
    {question::rename, line::outputRename, "rename", "", "(R)ename", Takes::letter, "RrYy",
     FileRole::none, question::rename, "after the input was overwritten, with an output file", "",
     "the output is written beside its own name and put in place there",
     "an output that cannot be renamed keeps its name"},
    {question::overwriteKeyfile, line::keyfileOverwrite, "overwriteKeyfile", "",
     "(O)verwrite keyfile", Takes::letter, "OoYy", FileRole::none, question::overwriteKeyfile,
     "after a run that used a keyfile", "",
     "the keyfile stays as it is: it is the key, and kept for decrypting",
     "a keyfile that cannot be overwritten is kept, and says so"},
    {question::rerun, line::rerun, "rerun", "(R)erun", "(R)erun?", Takes::letter, "RrYy",
     FileRole::none, question::rerun, "after every job", "", "one command is one job",
     "none needed"},
}};
// clang-format on

constexpr const QuestionRow& questionRow(question::Id id) {
    return questionRows[static_cast<std::size_t>(id)];
}

// The table is in the dialogue's order, a row at its own id's place.
static_assert([] {
    for (std::size_t i = 0; i < questionRows.size(); ++i) {
        if (questionRows[i].id != static_cast<question::Id>(i)) return false;
        if (i > 0 && questionRows[i].line < questionRows[i - 1].line) return false;
    }
    return true;
}());

// The lines that work on a file, and where the dialogue asks again after an
// error there: each role's question (-1: the line goes on after the
// error, shown with its line).
struct FileLine {
    int line;
    FileRole role;
    int askedAgainAt;
};
inline constexpr FileLine fileLines[] = {
    {line::inputFile, FileRole::input, line::inputFile},
    {line::keytextFile, FileRole::keytextFile, line::keytextFile},
    {line::keyfile, FileRole::keyfile, -1},
    {line::randomCharacters, FileRole::keyfile, line::keyfile},
    {line::keyfileOpened, FileRole::keyfile, -1},
    // During the run another keyfile could not mend what was written with
    // this one: only before it is the keyfile asked again.
    {line::keyfileReopened, FileRole::keyfile, line::keyfile},
    {line::keyfileStep, FileRole::keyfile, -1},
    {line::keyfileSkipTest, FileRole::keyfile, -1},
    {line::keyfileSkipRead, FileRole::keyfile, -1},
    {line::outputFile, FileRole::output, line::outputFile},
};

// The row of the line that works on a file, or null.
constexpr const FileLine* fileLineAt(int number) {
    for (const FileLine& f : fileLines)
        if (f.line == number) return &f;
    return nullptr;
}

}  // namespace sorvek
