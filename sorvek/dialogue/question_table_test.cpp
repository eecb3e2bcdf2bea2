// The table of the job's questions against the dialogue and the test kit:
// every question is asked at its line, shows what the table says, and is
// reached by answers the test kit builds.
#include "sorvek/dialogue/question_table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "testkit/answers.hpp"
#include "testkit/screen_matchers.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;
using testkit::SorvekAnswers;

// What a job must answer differently for the question to be asked; a
// question missing here fails the walk, named.
const std::map<question::Id, std::function<void(SorvekAnswers&)>>& reaching() {
    static const std::map<question::Id, std::function<void(SorvekAnswers&)>> ways = {
        {question::mode, [](SorvekAnswers&) {}},
        {question::input, [](SorvekAnswers&) {}},
        {question::keytextMenu, [](SorvekAnswers&) {}},
        {question::keytextCut, [](SorvekAnswers& a) { a.keytextMenu = "c10{Enter}{Enter}"; }},
        // An empty name goes back to the resident keytext and its menu.
        {question::keytextFile, [](SorvekAnswers& a) { a.keytextMenu = "a{Enter}{Enter}"; }},
        {question::keyfile, [](SorvekAnswers&) {}},
        {question::skip, [](SorvekAnswers& a) { a.withKeyfile("key.bin"); }},
        {question::fontOnly, [](SorvekAnswers& a) { a.withKeyfile("key.bin"); }},
        {question::addRandom, [](SorvekAnswers& a) { a.withKeyfile("key.bin"); }},
        {question::taps,
         [](SorvekAnswers& a) {
             a.withKeyfile("key.bin");
             a.addRandom = "1{Enter}";
             a.taps = "x{poll 2}a";
         }},
        {question::output, [](SorvekAnswers&) {}},
        {question::autokey, [](SorvekAnswers&) {}},
        {question::generator, [](SorvekAnswers&) {}},
        {question::security, [](SorvekAnswers&) {}},
        {question::display, [](SorvekAnswers&) {}},
        {question::correlation, [](SorvekAnswers& a) { a.withDisplay('O'); }},
        {question::screen, [](SorvekAnswers& a) { a.withDisplay('K'); }},
        {question::passwords, [](SorvekAnswers&) {}},
        {question::redo, [](SorvekAnswers&) {}},
        {question::keystringFontOnly, [](SorvekAnswers&) {}},
        {question::noFontstring, [](SorvekAnswers&) {}},
        {question::permutations, [](SorvekAnswers&) {}},
        {question::overwriteInput, [](SorvekAnswers&) {}},
        {question::rename,
         [](SorvekAnswers& a) {
             a.overwriteInput = "o";
             a.rename = "{Enter}";
         }},
        {question::overwriteKeyfile,
         [](SorvekAnswers& a) {
             a.withKeyfile("key.bin");
             a.overwriteKeyfile = "{Enter}";
         }},
        {question::rerun, [](SorvekAnswers&) {}},
    };
    return ways;
}

TEST(QuestionTable, EveryQuestionIsReachedByTheTestKitsAnswersAndShowsWhatTheTableSays) {
    for (const QuestionRow& q : questionRows) {
        SCOPED_TRACE(std::string(q.name));
        const auto way = reaching().find(q.id);
        ASSERT_NE(way, reaching().end()) << q.name << ": no answers of the test kit reach it";
        SorvekAnswers answers;
        way->second(answers);
        // The test kit answers it, by its own answer or the one holding it.
        ASSERT_NE(SorvekAnswers::answerOf(q.id), nullptr);
        EXPECT_TRUE(answers.*SorvekAnswers::answerOf(q.id)) << q.name << " is not answered";

        const testkit::InTempDir here;
        here.dir.write("plain.txt", "Meet me at the old mill at noon.\n");
        here.dir.write("key.bin", "a keyfile of the tests");
        DialogueJob t(answers.script());
        t.runProgram();
        EXPECT_THAT(t.screenLog(), testkit::HasShown(std::string(q.shown)));
        EXPECT_TRUE(t.backend->atEnd()) << q.name << ": keys left over";
    }
}

// The table's letters and prompts are the ones the questions take: each
// letter question's letters begin with the letter in brackets of its
// prompt (the display's: the last display's letter).
TEST(QuestionTable, LetterQuestionsTakeTheLetterTheyShow) {
    for (const QuestionRow& q : questionRows) {
        SCOPED_TRACE(std::string(q.name));
        if (q.takes != Takes::letter) {
            EXPECT_TRUE(q.letters.empty());
            continue;
        }
        ASSERT_FALSE(q.letters.empty());
        const std::string_view text = q.prompt.empty() ? q.shown : q.prompt;
        const std::size_t open = text.find('(');
        ASSERT_NE(open, std::string_view::npos) << text;
        EXPECT_NE(q.letters.find(text[open + 1]), std::string_view::npos) << text;
    }
}

// Each line that works on a file is in the table once, and the dialogue asks
// again only at a question of that file.
TEST(QuestionTable, AFileErrorIsAskedAgainAtAQuestionOfThatFile) {
    for (const FileLine& f : fileLines) {
        SCOPED_TRACE(f.line);
        EXPECT_EQ(fileLineAt(f.line), &f);
        if (f.askedAgainAt < 0) continue;
        bool found = false;
        for (const QuestionRow& q : questionRows)
            found = found || (q.line == f.askedAgainAt && q.file == f.role);
        EXPECT_TRUE(found) << "line " << f.askedAgainAt;
    }
}

}  // namespace
}  // namespace sorvek
