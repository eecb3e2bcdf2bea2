/*
 * Builds the keystrokes of a whole dialogue as one string from separately named answers. For
 * sorvek, a list of member pointers derived from the question table fixes the order of the keys:
 * script() joins the answers along it and endAfter() cuts it at a question. The builder methods
 * change the object in place and return it, so calls chain and a later call overwrites what an
 * earlier one set. The order of numberer's keys is written out directly in its own script().
 */
#include "testkit/answers.hpp"

#include <array>

namespace testkit {

SorvekAnswers SorvekAnswers::decrypt(const std::string& input, const std::string& output) {
    SorvekAnswers a;
    a.mode = "d";
    a.input = input + "{Enter}";
    // An empty output still types ENTER, so the question counts as asked and answered with
    // nothing.
    a.output = output + "{Enter}";
    return a;
}

SorvekAnswers& SorvekAnswers::withKeyfile(const std::string& name, const std::string& skipCount) {
    keyfile = name + "{Enter}";
    skip = skipCount + "{Enter}";
    fontOnly = "{Enter}";
    // The mode is read at the time of this call, so it has to be set before. With mode "d"
    // addRandom stays as it was.
    if (mode == "e" || mode == "E") addRandom = "{Enter}";
    return *this;
}

SorvekAnswers& SorvekAnswers::withDisplay(char letter) {
    const bool plaintext = letter == 'P' || letter == 'p';
    display = plaintext ? std::string("{Enter}") : std::string(1, letter);
    // Clearing bit 0x20 makes a capital of an ASCII letter: 'k' (0x6B) becomes 'K' (0x4B), and 'K'
    // stays. Only the tests below use it; the display answer keeps the case given.
    const char upper = static_cast<char>(letter & ~0x20);
    // Both are cleared first so that a second call leaves nothing of the first: after 'O' and then
    // 'K', correlation is unset again and screen is set.
    correlation.reset();
    screen.reset();
    if (upper == 'O') correlation = "{Enter}";
    if (upper == 'O' || upper == 'K' || upper == 'T') screen = "{Enter}";
    return *this;
}

namespace {

using Question = SorvekAnswers::Answer SorvekAnswers::*;
using sorvek::question::Id;

// The answer of each question of the table, by its id.
constexpr auto answers = [] {
    // The braces make every entry a null member pointer, so an id without an assignment below can
    // be told from an answered one.
    std::array<Question, sorvek::question::count> a{};
    a[Id::mode] = &SorvekAnswers::mode;
    a[Id::input] = &SorvekAnswers::input;
    a[Id::keytextMenu] = &SorvekAnswers::keytextMenu;
    a[Id::keyfile] = &SorvekAnswers::keyfile;
    a[Id::skip] = &SorvekAnswers::skip;
    a[Id::fontOnly] = &SorvekAnswers::fontOnly;
    a[Id::addRandom] = &SorvekAnswers::addRandom;
    a[Id::taps] = &SorvekAnswers::taps;
    a[Id::output] = &SorvekAnswers::output;
    a[Id::autokey] = &SorvekAnswers::autokey;
    a[Id::generator] = &SorvekAnswers::generator;
    a[Id::security] = &SorvekAnswers::security;
    a[Id::display] = &SorvekAnswers::display;
    a[Id::correlation] = &SorvekAnswers::correlation;
    a[Id::screen] = &SorvekAnswers::screen;
    a[Id::passwords] = &SorvekAnswers::passwords;
    a[Id::redo] = &SorvekAnswers::redo;
    a[Id::keystringFontOnly] = &SorvekAnswers::keystringFontOnly;
    a[Id::noFontstring] = &SorvekAnswers::noFontstring;
    a[Id::permutations] = &SorvekAnswers::permutations;
    a[Id::overwriteInput] = &SorvekAnswers::overwriteInput;
    a[Id::rename] = &SorvekAnswers::rename;
    a[Id::overwriteKeyfile] = &SorvekAnswers::overwriteKeyfile;
    a[Id::rerun] = &SorvekAnswers::rerun;
    return a;
}();
// Every question of the table answered, by its own answer or the one it
// names.
static_assert([] {
    // The build fails both ways: for a question that holds its own answer but has no member here,
    // and for one that borrows an answer yet has a member.
    for (const sorvek::QuestionRow& q : sorvek::questionRows)
        if ((sorvek::answerHolder(q) == q.id) != (answers[q.id] != nullptr)) return false;
    return true;
}());

// The keys of a job in their order: the table's questions, the keys of the
// run among them where the run comes, and the keys after the last.
const std::vector<Question>& sorvekQuestions() {
    // Built at the first call and shared by all later ones.
    static const std::vector<Question> order = [] {
        std::vector<Question> o;
        bool run = false;
        for (const sorvek::QuestionRow& q : sorvek::questionRows) {
            // These two answers belong to no row of the table. They go in before the first row
            // whose line lies past the timed run, and the flag keeps later rows from adding them
            // again.
            if (!run && q.line > sorvek::line::timedRun) {
                o.push_back(&SorvekAnswers::typed);
                o.push_back(&SorvekAnswers::afterRun);
                run = true;
            }
            // A row that borrows its answer adds nothing, or the same keys would be typed twice.
            if (sorvek::answerHolder(q) == q.id) o.push_back(answers[q.id]);
        }
        o.push_back(&SorvekAnswers::extra);
        return o;
    }();
    return order;
}

}  // namespace

SorvekAnswers& SorvekAnswers::endAfter(Answer SorvekAnswers::*question) {
    bool after = false;
    for (Question q : sorvekQuestions()) {
        // The test comes before the flag is set, so the question's own answer survives. Ending
        // after typed, for instance, keeps typed and clears afterRun and all that follows, extra
        // included.
        if (after) (this->*q).reset();
        if (q == question) after = true;
    }
    return *this;
}

SorvekAnswers& SorvekAnswers::escapeAt(Answer SorvekAnswers::*question) {
    // Saved because endAfter() clears the rerun answer along with the others behind the question.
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

SorvekAnswers::Answer SorvekAnswers::*SorvekAnswers::answerOf(sorvek::question::Id id) {
    // The lookup goes through the holder because the entry of a borrowing question is itself null.
    return answers[sorvek::answerHolder(sorvek::questionRow(id))];
}

std::string SorvekAnswers::script() const {
    std::string keys;
    for (Question q : sorvekQuestions())
        if (this->*q) keys += *(this->*q);
    return keys;
}

NumbererAnswers& NumbererAnswers::yesNo(const std::string& keys) {
    // "NY13" gives comments "N", blanks "Y" and conditionals "13"; "y" alone leaves the other two
    // empty, replacing their earlier values.
    comments = keys.substr(0, 1);
    blanks = keys.size() > 1 ? keys.substr(1, 1) : "";
    conditionals = keys.size() > 2 ? keys.substr(2) : "";
    return *this;
}

std::string NumbererAnswers::script() const {
    // The names and numbers are each closed by ENTER, while the yes/no answers and the conditional
    // digits are single keys without one. An empty start or step thus types a bare ENTER.
    std::string keys = before + input + "{Enter}";
    for (const std::string& refused : refusedOutputs) keys += refused + "{Enter}";
    keys += output + "{Enter}" + start + "{Enter}" + step + "{Enter}" + comments + blanks +
            conditionals + end;
    return keys;
}

}  // namespace testkit
