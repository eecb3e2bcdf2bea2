#include "testkit/answers.hpp"

namespace testkit {

SorvekAnswers SorvekAnswers::decrypt(const std::string& input, const std::string& output) {
    SorvekAnswers a;
    a.mode = "d";
    a.input = input + "{Enter}";
    a.output = output + "{Enter}";
    return a;
}

SorvekAnswers& SorvekAnswers::withKeyfile(const std::string& name, const std::string& skipCount) {
    keyfile = name + "{Enter}";
    skip = skipCount + "{Enter}";
    fontOnly = "{Enter}";
    if (mode == "e" || mode == "E") addRandom = "{Enter}";
    return *this;
}

SorvekAnswers& SorvekAnswers::withDisplay(char letter) {
    const bool plaintext = letter == 'P' || letter == 'p';
    display = plaintext ? std::string("{Enter}") : std::string(1, letter);
    const char upper = static_cast<char>(letter & ~0x20);
    correlation.reset();
    screen.reset();
    if (upper == 'O') correlation = "{Enter}";
    if (upper == 'O' || upper == 'K' || upper == 'T') screen = "{Enter}";
    return *this;
}

std::string SorvekAnswers::script() const {
    std::string keys;
    for (const Answer* a : {&mode, &input, &keytextMenu, &keyfile, &skip, &fontOnly, &addRandom, &taps,
                            &output, &autokey, &generator, &security, &display, &correlation, &screen,
                            &passwords, &redo, &keystringFontOnly, &noFontstring, &permutations, &typed,
                            &afterRun, &overwriteInput, &rename, &overwriteKeyfile, &rerun})
        if (*a) keys += **a;
    return keys;
}

NumbererAnswers& NumbererAnswers::yesNo(const std::string& keys) {
    comments = keys.substr(0, 1);
    blanks = keys.size() > 1 ? keys.substr(1, 1) : "";
    return *this;
}

std::string NumbererAnswers::script() const {
    std::string keys = before + input + "{Enter}";
    for (const std::string& refused : refusedOutputs) keys += refused + "{Enter}";
    keys += output + "{Enter}" + start + "{Enter}" + step + "{Enter}" + comments + blanks +
            conditionals + end;
    return keys;
}

}  // namespace testkit
