#include "sorvek/dialogue/options.hpp"

#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

int askOptions(Job& job) {
    JobState& s = job.state;
    job.line(50);
    clearScreen(job);
    s.autokeyAnswer = askLetter(job, "(N)o autokey", "Nn");
    // The taps drew from the generator, which no decryption repeats.
    if (s.generatorMoved)
        printLine(job, {"Random keyfile characters moved the generator; with it this cannot be decrypted"});
    s.prngAnswer = askLetter(job, "(U)se pseudorandom generator", "UuYy");
    askNumber(job, Bytes("Security level 1"), s.securityLevel);
    if (s.securityLevel.value() < 1) s.securityLevel = i16(1);
    return 51;
}

int plotWidthFor(int screen) {
    const bool wide = screen == 2 || screen == 4 || (screen >= 8 && screen <= 12);
    return wide ? 640 : 320;
}

int askDisplay(Job& job) {
    JobState& s = job.state;
    job.line(51);
    if (!s.inFileName.empty()) {
        endLine(job);
        // The list of the displays, the last line of it the question.
        for (int code = 0; code + 1 < display::count; ++code)
            printLine(job, {displayKinds[code].menuLine});
        askLetter(job, displayKinds[display::count - 1].menuLine, Bytes(dialogueDisplayLetters));
        job.attempt([&] { s.displayMode = s.choice % i16(display_letters::dialogueModulus); });
        if (displayKind(s.displayMode.value()).correlates &&
            askLetter(job, "   (C)ontinuous correlation", "CcYy").value() != 0)
            s.continuousCorr = i16(1);
    }
    job.line(52);
    if (displayKind(s.displayMode.value()).pixelScreen) {
        s.plotWidth = i16(320);
        askNumber(job, Bytes("   Screen 1 for pixel plot"), s.screenMode);
        if (s.screenMode.value() == 0)
            s.screenMode = i16(1);
        else
            s.plotWidth = i16(plotWidthFor(s.screenMode.value()));
    }
    return 53;
}

int askPasswords(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(53);
    Int16 passwordCheck = i16(0);
    s.keySum = i16(0);
    endLine(job);
    // Passwords given up at "(R)edo" leave no copy behind.
    wipeText(values.passwords);
    askText(job, Bytes("Passwords? "), values.passwords, true);
    values.passwordLength = i16(static_cast<int>(values.passwords.size()));
    if (values.passwordLength.value() != 0) {
        for (int i = 1; i <= values.passwordLength.value(); ++i) {
            const Int16 c = i16(static_cast<unsigned char>(values.passwords[i - 1]));
            job.attempt([&] { passwordCheck = (passwordCheck + c) & i16(16383); });
            job.attempt([&] {
                s.keySum = (((i16(i) & i16(63)) + i16(1)) * c + s.keySum) & i16(16383);
            });
        }
        printWithoutLineEnd(job, {formatNumber(values.passwordLength), "chrs; chk:",
                                  formatNumber(passwordCheck), formatNumber(s.keySum)});
        job.attempt([&] {
            Console& console = job.services.console;
            console.printText(charFromCode(i16(32) + passwordCheck % alphabetSymbols));
            console.printText(charFromCode(i16(32) + s.keySum % alphabetSymbols));
        });
        if (askLetter(job, " (R)edo", "RrYy").value() != 0) return 53;
    }
    job.line(54);
    if (s.keytext.empty()) s.keytext = values.passwords;
    return 55;
}

}  // namespace sorvek
