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

namespace {

// The questions of a job in their order.
using Question = SorvekAnswers::Answer SorvekAnswers::*;
// clang-format off
constexpr Question sorvekQuestions[] = {
    &SorvekAnswers::mode,           &SorvekAnswers::input,        &SorvekAnswers::keytextMenu,
    &SorvekAnswers::keyfile,        &SorvekAnswers::skip,         &SorvekAnswers::fontOnly,
    &SorvekAnswers::addRandom,      &SorvekAnswers::taps,         &SorvekAnswers::output,
    &SorvekAnswers::autokey,        &SorvekAnswers::generator,    &SorvekAnswers::security,
    &SorvekAnswers::display,        &SorvekAnswers::correlation,  &SorvekAnswers::screen,
    &SorvekAnswers::passwords,      &SorvekAnswers::redo,         &SorvekAnswers::keystringFontOnly,
    &SorvekAnswers::noFontstring,   &SorvekAnswers::permutations, &SorvekAnswers::typed,
    &SorvekAnswers::afterRun,       &SorvekAnswers::overwriteInput, &SorvekAnswers::rename,
    &SorvekAnswers::overwriteKeyfile, &SorvekAnswers::rerun,  &SorvekAnswers::extra,
};
// clang-format on

}  // namespace

SorvekAnswers& SorvekAnswers::endAfter(Answer SorvekAnswers::*question) {
    bool after = false;
    for (Question q : sorvekQuestions) {
        if (after) (this->*q).reset();
        if (q == question) after = true;
    }
    return *this;
}

SorvekAnswers& SorvekAnswers::escapeAt(Answer SorvekAnswers::*question) {
    const Answer rerunAnswer = rerun;
    endAfter(question);
    this->*question = "{Esc}";
    rerun = rerunAnswer;
    return *this;
}

SorvekAnswers& SorvekAnswers::upToTheRun() {
    for (Answer* a : {&typed, &afterRun, &overwriteInput, &rename, &overwriteKeyfile, &rerun})
        a->reset();
    return *this;
}

std::string SorvekAnswers::script() const {
    std::string keys;
    for (Question q : sorvekQuestions)
        if (this->*q) keys += *(this->*q);
    return keys;
}

NumbererAnswers& NumbererAnswers::yesNo(const std::string& keys) {
    comments = keys.substr(0, 1);
    blanks = keys.size() > 1 ? keys.substr(1, 1) : "";
    conditionals = keys.size() > 2 ? keys.substr(2) : "";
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
