/*
 * Asks for the key stream options, the display and the passwords, and puts the answers into the
 * job state. The ask functions run the questions and return the number of the next line; the take
 * functions hold the rules that turn answers into state, so they also work without any question
 * being asked. An answer is stored in DialogueAnswers first and taken over after that. Passwords
 * pass through passwordSums, whose key value becomes the job's keySum.
 */
#include "sorvek/dialogue/options.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

void takeKeyStreamOptions(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.autokeyAnswer = answers.autokey;
    s.prngAnswer = answers.generator;
    s.securityLevel = answers.securityLevel;
    // Zero, which ENTER alone gives, and negative levels become 1.
    if (s.securityLevel.value() < 1) s.securityLevel = i16(1);
}

int askOptions(Job& job, DialogueValues& values) {
    DialogueAnswers& answers = values.answers;
    job.line(line::keyStreamOptions);
    clearScreen(job);
    answers.autokey = askLetter(job, question::autokey);
    // The taps drew from the generator, which no decryption repeats.
    if (job.state.generatorMoved)
        printLine(
            job,
            {"Random keyfile characters moved the generator; with it this cannot be decrypted"});
    answers.generator = askLetter(job, question::generator);
    askNumber(job, question::security, answers.securityLevel);
    takeKeyStreamOptions(job, answers);
    return line::display;
}

// Screens 2, 4 and 8 to 12 are 640 wide; any other number, even a negative one, gives 320.
int plotWidthFor(int screen) {
    const bool wide = screen == 2 || screen == 4 || (screen >= 8 && screen <= 12);
    return wide ? 640 : 320;
}

void takeDisplay(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    s.displayMode = answers.displayMode;
    // This only switches the correlation on: an answer of 0 leaves the state as it was.
    if (answers.continuousCorr.value() != 0) s.continuousCorr = i16(1);
}

void takePlotScreen(Job& job, const DialogueAnswers& answers) {
    JobState& s = job.state;
    // For a display without a pixel screen the earlier screen mode and width stay.
    if (!displayKind(s.displayMode.value()).pixelScreen) return;
    s.plotWidth = i16(320);
    s.screenMode = answers.screenMode;
    // A screen of 0 becomes 1 and keeps the 320 set above; other numbers are taken as they are,
    // with their own width.
    if (s.screenMode.value() == 0)
        s.screenMode = i16(1);
    else
        s.plotWidth = i16(plotWidthFor(s.screenMode.value()));
}

int askDisplay(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    DialogueAnswers& answers = values.answers;
    job.line(line::display);
    if (!s.inFileName.empty()) {
        endLine(job);
        // The list of the displays, the last line of it the question.
        for (int code = 0; code + 1 < display::count; ++code)
            printLine(job, {displayKinds[code].menuLine});
        askLetter(job, question::display);
        // The letters list holds more than one key for a display, and the remainder folds their
        // places onto one code. A key that is not in the list has place 0 and stays 0.
        job.attempt(
            [&] { answers.displayMode = s.choice % i16(display_letters::dialogueModulus); });
        // The display must be in the state before the next test reads it; the second call below
        // carries over the correlation answer.
        takeDisplay(job, answers);
        if (displayKind(s.displayMode.value()).correlates &&
            askLetter(job, question::correlation).value() != 0)
            answers.continuousCorr = i16(1);
        takeDisplay(job, answers);
    }
    job.line(line::plotScreen);
    if (displayKind(s.displayMode.value()).pixelScreen) {
        s.plotWidth = i16(320);
        askNumber(job, question::screen, answers.screenMode);
        takePlotScreen(job, answers);
    }
    return line::passwords;
}

// The check sum adds the character codes, and the key value weighs each code by its position, so
// it also depends on the order. The weight is (i & 63) + 1 with i from 1: 2, 3 and so on to 64,
// then 1 at the 64th character and 2 again. For "AB" the check is 65 + 66 = 131 and the key value
// 2 * 65 + 3 * 66 = 328.
PasswordSums passwordSums(const Bytes& passwords) {
    PasswordSums sums;
    int check = 0, key = 0;
    for (std::size_t i = 1; i <= passwords.size(); ++i) {
        const int c = static_cast<unsigned char>(passwords[i - 1]);
        check = (check + c) & 16383;
        // Masking at every step keeps the sum before the mask at 64 * 255 + 16383 = 32703 or less,
        // within 16 bits.
        key = ((static_cast<int>(i & 63) + 1) * c + key) & 16383;
    }
    // The length as the field holds it: a line is at most 255 characters.
    sums.length = i16(static_cast<int>(passwords.size() & 0x7fff));
    sums.check = i16(check);
    sums.keySum = i16(key);
    return sums;
}

namespace {
// The check line without its two check characters, and those characters.
Bytes checkLineSums(const PasswordSums& sums) {
    return formatNumber(sums.length) + "chrs; chk:" + formatNumber(sums.check) +
           formatNumber(sums.keySum);
}
// The remainder of each sum is moved up by 32, past the control characters: a check of 294 leaves
// 9 and gives character 41, ")".
Bytes checkCharacters(const PasswordSums& sums) {
    return charFromCode(i16(32) + sums.check % alphabetSymbols) +
           charFromCode(i16(32) + sums.keySum % alphabetSymbols);
}
}  // namespace

Bytes checkLineText(const PasswordSums& sums) {
    return checkLineSums(sums) + checkCharacters(sums);
}

Int16 takePasswords(Job& job, DialogueValues& values) {
    values.passwords = values.answers.passwords;
    values.passwordLength = i16(static_cast<int>(values.passwords.size()));
    const PasswordSums sums = passwordSums(values.passwords);
    // Two operations a character, both kept below 16384 by their masks:
    // neither can fail.
    job.countOperations(2 * values.passwordLength.value());
    job.state.keySum = sums.keySum;
    return sums.check;
}

void takePasswordsAsKeytext(Job& job, const DialogueValues& values) {
    if (job.state.keytext.empty()) job.state.keytext = values.passwords;
}

int askPasswords(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(line::passwords);
    // A redo runs this line again, so the value from the passwords given up must not remain.
    s.keySum = i16(0);
    endLine(job);
    // Passwords given up at "(R)edo" leave no copy behind.
    wipeText(values.answers.passwords);
    wipeText(values.passwords);
    askText(job, Bytes(questionRow(question::passwords).prompt), values.answers.passwords, true);
    takePasswords(job, values);
    if (values.passwordLength.value() != 0) {
        // The line starts at the first column: its parts need no wrap check
        // of their own.
        const PasswordSums sums = passwordSums(values.passwords);
        printWithoutLineEnd(job, {checkLineSums(sums)});
        job.attempt([&] { job.services.console.printText(checkCharacters(sums)); });
        // Going back here skips the step below, so passwords given up never become the keytext.
        if (askLetter(job, question::redo).value() != 0) return line::passwords;
    }
    job.line(line::passwordsAsKeytext);
    takePasswordsAsKeytext(job, values);
    return line::keystringLength;
}

}  // namespace sorvek
