// The questions of a job, in the order the dialogue asks them: one table
// of what each one is, which the dialogue, the key's set-up without
// questions, the command line (its options name the question they answer;
// its refusals follow the rules of when a question is asked) and the test
// kit's answers all read. A question added here reaches all of
// them, or a test that walks the table says which one it misses.
#pragma once
#include <array>
#include <string_view>

#include "sorvek/dialogue/answers.hpp"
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

// What decides whether a question is asked: the answers before it, and
// whether the job has key material for a keystring (a keytext left, or
// passwords).
struct AskedFrom {
    const DialogueAnswers& answers;
    bool keystring;
};
using AskedRule = bool (*)(const AskedFrom&);

namespace asked {
constexpr bool withKeyfile(const AskedFrom& f) { return !f.answers.keyfileName.empty(); }
constexpr bool randomCharacters(const AskedFrom& f) { return withKeyfile(f) && f.answers.encrypt; }
constexpr bool taps(const AskedFrom& f) {
    return randomCharacters(f) && f.answers.addCount.value() != 0;
}
constexpr bool display(const AskedFrom& f) { return !f.answers.inFileName.empty(); }
constexpr bool correlation(const AskedFrom& f) {
    return displayKind(f.answers.displayMode.value()).correlates;
}
constexpr bool screen(const AskedFrom& f) {
    return displayKind(f.answers.displayMode.value()).pixelScreen;
}
constexpr bool redo(const AskedFrom& f) { return !f.answers.passwords.empty(); }
constexpr bool keystring(const AskedFrom& f) { return f.keystring; }
// The keystring shapes the fontstring only: the fontstring is built.
constexpr bool keystringForFontstring(const AskedFrom& f) {
    return f.keystring && f.answers.keystringFontOnly;
}
constexpr bool fontstringDeclinable(const AskedFrom& f) {
    return f.answers.keyfileFontOnly.value() == 0 && !keystringForFontstring(f);
}
constexpr bool fontstring(const AskedFrom& f) {
    return !fontstringDeclinable(f) || !f.answers.noFontstring;
}
}  // namespace asked

struct QuestionRow {
    question::Id id;
    int line;                 // the line that asks it
    std::string_view name{};  // its name: the test kit's answer, the tests' messages
    // What the question prints before "? " (for a letter or a number: the
    // text given to the ask); empty where the job makes it (the file labels).
    std::string_view prompt{};
    // A part of the screen, and of the man page, that shows it is asked.
    std::string_view shown{};
    Takes takes;
    std::string_view letters{};      // a letter question's keys, by their place
    FileRole file = FileRole::none;  // a file question's file
    // The question whose answer holds this one's in the test kit: the
    // keytext menu's own questions are keys of the menu's answer.
    question::Id answeredWith = question::count;  // count: its own
    std::string_view askedWhen{};                 // when it is asked, from the answers before it
    // The same as a rule; null: always before the run, or as the run
    // decides after it.
    AskedRule asked = nullptr;
    // Why the command line has no option for its answer ("" where it has:
    // the options that give it name it, sorvek/command/command_line.cpp).
    std::string_view noOption{};
    // How an error at it is recovered.
    std::string_view recovery{};
};

// clang-format off
inline constexpr std::array<QuestionRow, question::count> questionRows{{
    {.id = question::mode,
     .line = line::mode,
     .name = "mode",
     .prompt = "(E)ncrypt or (D)ecrypt",
     .shown = "(E)ncrypt or (D)ecrypt?",
     .takes = Takes::letter,
     .letters = "DdEe",
     .askedWhen = "always",
     .recovery = "any other key beeps and asks again"},
    {.id = question::input,
     .line = line::inputFile,
     .name = "input",
     .shown = "file to",
     .takes = Takes::fileName,
     .file = FileRole::input,
     .askedWhen = "always",
     .recovery = "a file that cannot be read asks again"},
    {.id = question::keytextMenu,
     .line = line::keytextMenu,
     .name = "keytextMenu",
     .prompt = "   (N)o resident keytext",
     .shown = "(N)o resident keytext?",
     .takes = Takes::letter,
     .letters = "CASN=casn",
     .askedWhen = "always, and again after C, A and S",
     .recovery = "none needed"},
    {.id = question::keytextCut,
     .line = line::keytextCut,
     .name = "keytextCut",
     .shown = "Cut from",
     .takes = Takes::number,
     .answeredWith = question::keytextMenu,
     .askedWhen = "after C at the keytext menu",
     .recovery = "a number that does not fit asks again"},
    {.id = question::keytextFile,
     .line = line::keytextFile,
     .name = "keytextFile",
     .prompt = "Resident keytext file? ",
     .shown = "Resident keytext file?",
     .takes = Takes::fileName,
     .file = FileRole::keytextFile,
     .answeredWith = question::keytextMenu,
     .askedWhen = "after A or S at the keytext menu",
     .recovery = "a file that cannot be read asks again"},
    {.id = question::keyfile,
     .line = line::keyfile,
     .name = "keyfile",
     .prompt = "Keyfile? ",
     .shown = "Keyfile?",
     .takes = Takes::fileName,
     .file = FileRole::keyfile,
     .askedWhen = "always",
     .recovery = "a keyfile that cannot be read or appended to asks again"},
    {.id = question::skip,
     .line = line::keyfile,
     .name = "skip",
     .prompt = "   Skip 0 characters",
     .shown = "Skip 0 characters?",
     .takes = Takes::number,
     .askedWhen = "with a keyfile",
     .asked = asked::withKeyfile,
     .recovery = "a number that does not fit asks again"},
    {.id = question::fontOnly,
     .line = line::keyfile,
     .name = "fontOnly",
     .prompt = "   (F)or fontstring only",
     .shown = "(F)or fontstring only?",
     .takes = Takes::letter,
     .letters = "FfYy",
     .askedWhen = "with a keyfile",
     .asked = asked::withKeyfile,
     .recovery = "none needed"},
    {.id = question::addRandom,
     .line = line::keyfile,
     .name = "addRandom",
     .prompt = "   Add 0 random characters to keyfile",
     .shown = "Add 0 random characters to keyfile?",
     .takes = Takes::number,
     .askedWhen = "with a keyfile, encrypting",
     .asked = asked::randomCharacters,
     .noOption = "random keyfile characters come from keys tapped at the screen",
     .recovery = "a number that does not fit asks again"},
    {.id = question::taps,
     .line = line::randomCharacters,
     .name = "taps",
     .shown = "Tap keys randomly; (ESC) ends",
     .takes = Takes::keys,
     .file = FileRole::keyfile,
     .askedWhen = "after a count of random characters",
     .asked = asked::taps,
     .noOption = "random keyfile characters come from keys tapped at the screen",
     .recovery = "a keyfile that cannot be written asks for the keyfile again"},
    {.id = question::output,
     .line = line::outputFile,
     .name = "output",
     .shown = "Ciphertext file?",
     .takes = Takes::fileName,
     .file = FileRole::output,
     .askedWhen = "always",
     .recovery = "a name that cannot be written, or one of the job's inputs, asks again"},
    {.id = question::autokey,
     .line = line::keyStreamOptions,
     .name = "autokey",
     .prompt = "(N)o autokey",
     .shown = "(N)o autokey?",
     .takes = Takes::letter,
     .letters = "Nn",
     .askedWhen = "always",
     .recovery = "none needed"},
    {.id = question::generator,
     .line = line::keyStreamOptions,
     .name = "generator",
     .prompt = "(U)se pseudorandom generator",
     .shown = "(U)se pseudorandom generator?",
     .takes = Takes::letter,
     .letters = "UuYy",
     .askedWhen = "always",
     .recovery = "none needed"},
    {.id = question::security,
     .line = line::keyStreamOptions,
     .name = "security",
     .prompt = "Security level 1",
     .shown = "Security level 1?",
     .takes = Takes::number,
     .askedWhen = "always",
     .recovery = "a number that does not fit asks again"},
    {.id = question::display,
     .line = line::display,
     .name = "display",
     .prompt = displayKinds[display::count - 1].menuLine,
     .shown = "(T)ime-key?",
     .takes = Takes::letter,
     .letters = dialogueDisplayLetters,
     .askedWhen = "when the input is a file",
     .asked = asked::display,
     .noOption = "no screen: the run shows nothing, as the blank display",
     .recovery = "none needed"},
    {.id = question::correlation,
     .line = line::display,
     .name = "correlation",
     .prompt = "   (C)ontinuous correlation",
     .shown = "(C)ontinuous correlation?",
     .takes = Takes::letter,
     .letters = "CcYy",
     .askedWhen = "for a display that correlates (out-in)",
     .asked = asked::correlation,
     .noOption = "no screen: the run shows no display",
     .recovery = "none needed"},
    {.id = question::screen,
     .line = line::plotScreen,
     .name = "screen",
     .prompt = "   Screen 1 for pixel plot",
     .shown = "Screen 1 for pixel plot?",
     .takes = Takes::number,
     .askedWhen = "for a plotting display",
     .asked = asked::screen,
     .noOption = "no screen: the run shows no display",
     .recovery = "a screen that cannot be shown is screen 1"},
    {.id = question::passwords,
     .line = line::passwords,
     .name = "passwords",
     .prompt = "Passwords? ",
     .shown = "Passwords?",
     .takes = Takes::text,
     .askedWhen = "always",
     .recovery = "none needed"},
    {.id = question::redo,
     .line = line::passwords,
     .name = "redo",
     .prompt = " (R)edo",
     .shown = "(R)edo?",
     .takes = Takes::letter,
     .letters = "RrYy",
     .askedWhen = "after passwords that are not empty",
     .asked = asked::redo,
     .noOption = "passwords typed at the terminal are asked twice when encrypting, and a file or a descriptor gives them once",
     .recovery = "none needed"},
    {.id = question::keystringFontOnly,
     .line = line::keystringUsed,
     .name = "keystringFontOnly",
     .prompt = "   (F)or fontstring only",
     .shown = "Keystring:",
     .takes = Takes::letter,
     .letters = "FfYy",
     .askedWhen = "when there is a keytext or passwords",
     .asked = asked::keystring,
     .recovery = "none needed"},
    {.id = question::noFontstring,
     .line = line::fontstringQuestion,
     .name = "noFontstring",
     .prompt = "(N)o fontstring",
     .shown = "(N)o fontstring?",
     .takes = Takes::letter,
     .letters = "Nn",
     .askedWhen = "unless the keyfile or the keystring serves the fontstring only",
     .asked = asked::fontstringDeclinable,
     .recovery = "none needed"},
    {.id = question::permutations,
     .line = line::fontstring,
     .name = "permutations",
     .prompt = "   3 permutations",
     .shown = "3 permutations?",
     .takes = Takes::number,
     .askedWhen = "when a fontstring is built",
     .asked = asked::fontstring,
     .recovery = "a number that does not fit asks again"},
    {.id = question::overwriteInput,
     .line = line::inputOverwrite,
     .name = "overwriteInput",
     .shown = "(O)verwrite",
     .takes = Takes::letter,
     .letters = "OoYy",
     .askedWhen = "after a complete run from a file, unless decrypting onto the screen",
     .recovery = "a file that cannot be overwritten is kept, and says so"},
    {.id = question::rename,
     .line = line::inputOverwritten,
     .name = "rename",
     .shown = "(R)ename",
     .takes = Takes::letter,
     .letters = "RrYy",
     .askedWhen = "after the input was overwritten, with an output file",
     .noOption = "the output is written beside its own name and put in place there",
     .recovery = "an output that cannot be renamed keeps its name"},
    {.id = question::overwriteKeyfile,
     .line = line::keyfileOverwrite,
     .name = "overwriteKeyfile",
     .shown = "(O)verwrite keyfile",
     .takes = Takes::letter,
     .letters = "OoYy",
     .askedWhen = "after a run that used a keyfile",
     .noOption = "the keyfile stays as it is: it is the key, and kept for decrypting",
     .recovery = "a keyfile that cannot be overwritten is kept, and says so"},
    {.id = question::rerun,
     .line = line::rerun,
     .name = "rerun",
     .prompt = "(R)erun",
     .shown = "(R)erun?",
     .takes = Takes::letter,
     .letters = "RrYy",
     .askedWhen = "after every job",
     .noOption = "one command is one job",
     .recovery = "none needed"},
}};
// clang-format on

constexpr const QuestionRow& questionRow(question::Id id) {
    return questionRows[static_cast<std::size_t>(id)];
}

// The question whose answer holds the keys of this one: its own, or the
// one it is answered with.
constexpr question::Id answerHolder(const QuestionRow& q) {
    return q.answeredWith == question::count ? q.id : q.answeredWith;
}

// Whether the question is asked after these answers (before the run).
constexpr bool questionAsked(question::Id id, const AskedFrom& from) {
    const AskedRule rule = questionRow(id).asked;
    return rule == nullptr || rule(from);
}

// The table is in the dialogue's order, a row at its own id's place.
static_assert([] {
    for (std::size_t i = 0; i < questionRows.size(); ++i) {
        if (questionRows[i].id != static_cast<question::Id>(i)) return false;
        if (answerHolder(questionRows[i]) > static_cast<question::Id>(i)) return false;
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
