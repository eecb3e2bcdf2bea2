#include "sorvek/dialogue/keytext.hpp"

#include "sorvek/engine/key_stream.hpp"
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/job/printing.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

namespace {

constexpr int maxKeytext = 255;
constexpr int escape = 27;
constexpr int spinPauseMilliseconds = 3;

}  // namespace

int restoreKeytext(Job& job, const Bytes& residentKeytext) {
    job.line(42);
    job.state.keytext = residentKeytext;
    return 43;
}

int showKeytextMenu(Job& job) {
    JobState& s = job.state;
    job.line(43);
    clearScreen(job);
    printLine(job, {"Resident keytext:  ", s.keytext});
    printLine(job, {"   Use as is or:"});
    printLine(job, {"   (C)ut length"});
    printLine(job, {"   (A)dd to from file"});
    printLine(job, {"   (S)ubstitute from file"});
    askLetter(job, "   (N)o resident keytext", "CASN=casn");
    Int16 option;
    job.attempt([&] { option = s.choice % i16(5); });
    if (option.value() == 1) return 44;
    clearScreen(job);
    if (option.value() == 3 || option.value() == 4) s.keytext.clear();
    if (option.value() == 2 || option.value() == 3) return 45;
    return 46;
}

int cutKeytext(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(44);
    printWithoutLineEnd(
        job, {"   Cut from", formatNumber(static_cast<Real>(s.keytext.size())), "characters to"});
    askNumber(job, std::nullopt, values.cutLength);
    if (values.cutLength.value() > 0)
        job.attempt([&] { s.keytext = leftPart(s.keytext, values.cutLength); });
    return 43;
}

int readKeytextFile(Job& job) {
    JobState& s = job.state;
    FileTable& files = job.services.files;
    job.line(45);
    askFileName(job, "Resident keytext file? ", s.keyfileName);
    if (s.keyfileName.empty()) return 42;
    job.attempt([&] { files.openFile(fileNumber::keyfile, s.keyfileName, FileMode::forInput); });
    // Every byte counts, line ends included, up to the longest keytext.
    for (;;) {
        bool more = false;
        job.attempt([&] {
            more = files.atEndOfFile(fileNumber::keyfile).value() == 0 &&
                   static_cast<int>(s.keytext.size()) < maxKeytext;
        });
        if (!more) break;
        job.attempt([&] {
            s.keytext = joinText(s.keytext, files.readBytes(fileNumber::keyfile, i16(1)));
        });
    }
    job.attempt([&] { files.closeFile(fileNumber::keyfile); });
    return 43;
}

int askKeyfile(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    job.line(46);
    askFileName(job, "Keyfile? ", s.keyfileName);
    if (s.keyfileName.empty()) {
        clearScreen(job);
        return 49;
    }
    askNumber(job, Bytes("   Skip 0 characters"), s.skipCount);
    s.fontOnlyAnswer = askLetter(job, "   (F)or fontstring only", "FfYy");
    if (s.encryptMode.value() != 0) {
        askNumber(job, Bytes("   Add 0 random characters to keyfile"), values.addCount);
        if (values.addCount.value() != 0)
            job.attempt([&] {
                job.services.files.openFile(fileNumber::keyfile, s.keyfileName, FileMode::forAppend);
            });
    }
    return 47;
}

int addRandomCharacters(Job& job, DialogueValues& values) {
    JobState& s = job.state;
    Services& sv = job.services;
    Console& console = sv.console;
    job.line(47);
    if (values.addCount.value() == 0) return 48;
    printLine(job, {"   Tap keys randomly; (ESC) ends"});
    job.attempt([&] { console.waitKeys(i16(1)); });
    // The spin goes on from the answer of the fontstring-only prompt, the
    // entry value from the last cut length.
    Int16 spin = s.choice;
    Int16& entry = values.cutLength;
    Bytes key;  // the key that stopped the last spin
    for (;;) {
        if (!(values.addedCount < values.addCount) || key == Bytes(1, char(escape))) break;
        key.clear();
        while (key.empty()) {
            job.attempt([&] {
                const int draw = static_cast<int>(sv.random.next() * alphabetSymbols.value());
                s.generatorMoved = true;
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
            entry = i16(static_cast<int>(sum % alphabetSymbols.value()));
        });
        Bytes randomChar;
        job.attempt([&] { randomChar = charFromCode(i16(32) + entry); });
        job.attempt([&] { sv.files.writeText(fileNumber::keyfile, randomChar); });
        job.attempt([&] { console.setTextColors(i16(0), i16(7)); });
        printWithoutLineEnd(job, {" ", randomChar, formatNumber(values.addedCount)});
        job.attempt([&] { console.setTextColors(i16(7), i16(0)); });
    }
    return 48;
}

int openKeyfile(Job& job) {
    job.line(48);
    reopenKeyfile(job);
    skipKeyfile(job);
    clearScreen(job);
    return 49;
}

}  // namespace sorvek
