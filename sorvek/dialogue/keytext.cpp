/*
 * Lets the user change the resident keytext, then asks for the keyfile, can append random
 * characters to it, and opens it for the run. The keytext menu comes back after each cut or file
 * read until another choice leads on to the keyfile; an empty keyfile name goes straight to the
 * output file. Changes act on the job's state at once and are also recorded in the answers, so
 * prepareKeytext and takeKeyfile can set up the same state without asking.
 */
#include "sorvek/dialogue/keytext.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/engine/key_stream.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

namespace {

// A limit for reading files: readIntoKeytext stops here even if the file goes on.
constexpr int maxKeytext = 255;
constexpr int escape = 27;
constexpr int spinPauseMilliseconds = 3;

}  // namespace

// A length of zero or less leaves the keytext whole.
void cutKeytextTo(Job& job, Int16 length) {
    JobState& s = job.state;
    if (length.value() > 0) job.attempt([&] { s.keytext = leftPart(s.keytext, length); });
}

// Appends to the keytext, so a caller that wants to substitute must clear it first. The name also
// stays behind in the state's keyfileName.
void readIntoKeytext(Job& job, const Bytes& name) {
    JobState& s = job.state;
    FileTable& files = job.services.files;
    s.keyfileName = name;
    job.attempt([&] { files.openFile(fileNumber::keyfile, s.keyfileName, FileMode::forInput); });
    // Every byte counts, line ends included, up to the longest keytext.
    for (;;) {
        // Starts as false on each round, so the loop ends if the test does not get as far as
        // setting it.
        bool more = false;
        job.attempt([&] {
            // A keytext of 250 characters takes at most 5 more; one of 255 takes none, though the
            // file is still opened and closed.
            more = files.atEndOfFile(fileNumber::keyfile).value() == 0 &&
                   static_cast<int>(s.keytext.size()) < maxKeytext;
        });
        if (!more) break;
        job.attempt(
            [&] { s.keytext = joinText(s.keytext, files.readBytes(fileNumber::keyfile, i16(1))); });
    }
    job.attempt([&] { files.closeFile(fileNumber::keyfile); });
}

// Replays the recorded changes on a fresh copy of the resident keytext, reading the files again.
// Their order counts: "ABCDE" cut to 3 and then given "XY" becomes "ABCXY", while adding first and
// cutting after leaves "ABC".
void prepareKeytext(Job& job, const Bytes& residentKeytext, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.keytext = residentKeytext;
    for (const KeytextChange& change : answers.keytextChanges) {
        switch (change.kind) {
        case KeytextChange::Kind::cut: cutKeytextTo(job, change.cutLength); break;
        case KeytextChange::Kind::substitute:
            s.keytext.clear();
            readIntoKeytext(job, change.file);
            break;
        case KeytextChange::Kind::add: readIntoKeytext(job, change.file); break;
        case KeytextChange::Kind::none: s.keytext.clear(); break;
        }
    }
}

// Copies whatever answers there are so far, so askKeyfile can call it again after each new one.
void takeKeyfile(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.keyfileName = answers.keyfileName;
    s.skipCount = answers.skipCount;
    s.fontOnlyAnswer = answers.keyfileFontOnly;
}

// Runs after any random characters are written, since they go through the same file number.
void openKeyfileAndSkip(Job& job) {
    reopenKeyfile(job);
    skipKeyfile(job);
}

// Keytext and recorded changes go back together; if the list were kept, prepareKeytext would
// replay changes the user had dropped.
int restoreKeytext(Job& job, const Bytes& residentKeytext, DialogueValues& values) {
    job.line(line::keytextRestored);
    job.state.keytext = residentKeytext;
    values.answers.keytextChanges.clear();
    return line::keytextMenu;
}

int showKeytextMenu(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keytextMenu);
    clearScreen(job);
    printLine(job, {"Resident keytext:  ", s.keytext});
    printLine(job, {"   Use as is or:"});
    printLine(job, {"   (C)ut length"});
    printLine(job, {"   (A)dd to from file"});
    printLine(job, {"   (S)ubstitute from file"});
    askLetter(job, question::keytextMenu);
    Int16 option;
    // Choices five apart mean the same, so 1 and 6 both cut. 2 adds, 3 substitutes, 4 drops the
    // keytext and 0 uses it as it is.
    job.attempt([&] { option = s.choice % i16(5); });
    // Leaves before the screen is cleared, so the cut prompt appears below the menu.
    if (option.value() == 1) return line::keytextCut;
    clearScreen(job);
    // A substitution empties the keytext here, because readIntoKeytext only appends. The recorded
    // substitute change covers this clearing, so only option 4 needs an entry of its own.
    if (option.value() == 3 || option.value() == 4) s.keytext.clear();
    if (option.value() == 4)
        values.answers.keytextChanges.push_back({KeytextChange::Kind::none, Int16(), Bytes()});
    if (option.value() == 2 || option.value() == 3) {
        // Kept until readKeytextFile has the name and can record the change.
        values.keytextFileChoice =
            option.value() == 2 ? KeytextChange::Kind::add : KeytextChange::Kind::substitute;
        return line::keytextFile;
    }
    return line::keyfile;
}

// Returns to the menu, which shows the shortened keytext. The length typed stays in cutLength,
// where addRandomCharacters later starts from it.
int cutKeytext(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keytextCut);
    printWithoutLineEnd(
        job, {"   Cut from", formatNumber(static_cast<Real>(s.keytext.size())), "characters to"});
    askNumber(job, std::nullopt, values.cutLength);
    cutKeytextTo(job, values.cutLength);
    values.answers.keytextChanges.push_back({KeytextChange::Kind::cut, values.cutLength, Bytes()});
    return line::keytextMenu;
}

int readKeytextFile(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keytextFile);
    askFileName(job, question::keytextFile, s.keyfileName);
    // An empty name undoes every change made so far, not only this one: a substitution has already
    // emptied the keytext.
    if (s.keyfileName.empty()) return line::keytextRestored;
    // A copy, because readIntoKeytext assigns to the state's keyfileName while it reads its
    // parameter.
    const Bytes name = s.keyfileName;
    readIntoKeytext(job, name);
    values.answers.keytextChanges.push_back({values.keytextFileChoice, Int16(), name});
    return line::keytextMenu;
}

// Each answer is copied into the state as soon as it is given, since the following steps read it
// there: the skip check needs the name, and the append opens the file by it.
int askKeyfile(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::keyfile);
    DialogueAnswers& answers = values.answers;
    askFileName(job, question::keyfile, answers.keyfileName);
    takeKeyfile(job, answers);
    if (s.keyfileName.empty()) {
        clearScreen(job);
        return line::outputFile;
    }
    job.attempt([&] {
        answers.skipCount = storeSingle(
            job.services.console.inputNumber(Bytes(questionRow(question::skip).prompt)));
        // A skip the cycle count cannot follow is a number too large.
        if (skipPastLastCycle(s.keyfileName, answers.skipCount)) raiseError(err::overflow);
    });
    takeKeyfile(job, answers);
    answers.keyfileFontOnly = askLetter(job, question::fontOnly);
    takeKeyfile(job, answers);
    if (s.encryptMode.value() != 0) {
        askNumber(job, question::addRandom, answers.addCount);
        // Opened here and written by addRandomCharacters, which does not open the file itself.
        if (answers.addCount.value() != 0)
            job.attempt([&] {
                job.services.files.openFile(fileNumber::keyfile, s.keyfileName,
                                            FileMode::forAppend);
            });
    }
    return line::randomCharacters;
}

// Needs the keyfile open for append when the count is not 0. Each written character mixes the
// random spin, the previous entry and the key that stopped the spin, so both the generator and the
// user's timing count.
int addRandomCharacters(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    Services& sv = job.services;
    Console& console = sv.console;
    job.line(line::randomCharacters);
    const Int16 addCount = values.answers.addCount;
    if (addCount.value() == 0) return line::keyfileOpened;
    printLine(job, {"   Tap keys randomly; (ESC) ends"});
    job.attempt([&] { console.waitKeys(i16(1)); });
    // The spin goes on from the answer of the fontstring-only prompt, the
    // entry value from the last cut length.
    Int16 spin = s.choice;
    // A reference, so values.cutLength is overwritten with each character.
    Int16& entry = values.cutLength;
    Bytes key;  // the key that stopped the last spin
    for (;;) {
        // Escape is tested only after its round is complete, so the key that ends the tapping
        // still adds one character.
        if (!(values.addedCount < addCount) || key == Bytes(1, char(escape))) break;
        key.clear();
        while (key.empty()) {
            job.attempt([&] {
                const int draw = static_cast<int>(sv.random.next() * alphabetSymbols.value());
                s.generatorMoved = true;
                // The draw is added to the last spin and wrapped, so the spin stays an offset into
                // the alphabet.
                spin = (i16(draw) + spin) % s.alphabetSize;
            });
            job.attempt([&] { console.printText(charFromCode(i16(32) + spin)); });
            // Paced by a short wait on the keyboard: a few hundred characters
            // a second cost next to no processor time and leave the echo of
            // the last chosen character on the screen long enough to read.
            // Still one poll per character.
            job.attempt([&] {
                if (console.waitForKey(spinPauseMilliseconds)) key = console.pollKey();
            });
        }
        job.attempt([&] { values.addedCount += i16(1); });
        job.attempt([&] {
            // The sum is taken whole: a large cut length must not overflow
            // here, where asking again cannot help.
            const long sum = long(spin.value()) + entry.value() + charCode(key).value();
            // A spin of 40, an entry of 10 and the key 'a' (97) add up to 147, which leaves 52:
            // character 84, 'T', is written, not the one the spin showed.
            entry = i16(static_cast<int>(sum % alphabetSymbols.value()));
        });
        Bytes randomChar;
        job.attempt([&] { randomChar = charFromCode(i16(32) + entry); });
        job.attempt([&] { sv.files.writeText(fileNumber::keyfile, randomChar); });
        // The chosen character and its number are set off by exchanged colors, put back before the
        // next spin overwrites the text colors' effect.
        job.attempt([&] { console.setTextColors(i16(0), i16(7)); });
        printWithoutLineEnd(job, {" ", randomChar, formatNumber(values.addedCount)});
        job.attempt([&] { console.setTextColors(i16(7), i16(0)); });
    }
    return line::keyfileOpened;
}

// Reopening changes the keyfile from appending to reading for the run, so it has to follow
// addRandomCharacters.
int openKeyfile(Job& job) {
    job.line(line::keyfileOpened);
    openKeyfileAndSkip(job);
    clearScreen(job);
    return line::outputFile;
}

}  // namespace sorvek
