// The table of the job's questions against the command line's table of
// options: every question is answered by an option (or by the command and
// its input) or says why the command line has none; every option the parser
// takes is in --help and the man page, as is every question.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sorvek/command/command_line.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "testkit/files.hpp"

namespace sorvek {
namespace {

// The man page's text with its escaped minus signs as the help has them.
std::string manPage() {
    std::string text = testkit::readFile(PORT_SOURCE_DIR "/sorvek/sorvek.1");
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The options that give the question's answer: their own question's, or
// one the question's answer holds (the keytext menu's cut and files).
std::vector<const CommandOption*> optionsOf(const QuestionRow& q) {
    std::vector<const CommandOption*> found;
    for (const CommandOption& o : commandOptions())
        if (o.answers != question::count &&
            (o.answers == q.id || answerHolder(questionRow(o.answers)) == q.id))
            found.push_back(&o);
    return found;
}

TEST(QuestionOptions, EveryQuestionHasAnOptionOrAReasonInTheHelpAndTheManPage) {
    const std::string man = manPage();
    ASSERT_FALSE(man.empty());
    const std::string help = std::string(commandUsage) + commandHelp;
    // Not options: the command itself and its input.
    const std::map<question::Id, std::string> words = {{question::mode, "encrypt|decrypt"},
                                                       {question::input, "[INPUT]"}};
    for (const QuestionRow& q : questionRows) {
        SCOPED_TRACE(std::string(q.name));
        const std::vector<const CommandOption*> options = optionsOf(q);
        bool spelled = words.contains(q.id);
        for (const CommandOption* o : options) spelled = spelled || o->offered;
        EXPECT_NE(spelled, !q.noOption.empty())
            << q.name << ": an option on the command line, or a reason why there is none";
        EXPECT_NE(man.find(q.shown), std::string::npos) << q.shown << " is not in the man page";
        if (words.contains(q.id)) {
            EXPECT_NE(help.find(words.at(q.id)), std::string::npos);
        }
        for (const CommandOption* o : options) {
            if (!o->offered) continue;  // refused, with the question's reason
            EXPECT_NE(help.find(o->name), std::string::npos) << o->name << " is not in --help";
            EXPECT_NE(man.find(o->name), std::string::npos) << o->name << " is not in the man page";
        }
    }
}

// Every option: in the help and the man page when it is offered, and taken
// by the parser (a value after it where it takes one).
TEST(QuestionOptions, EveryOptionIsTakenByTheParserAndShown) {
    const std::string man = manPage();
    const std::string help = commandHelp;
    for (const CommandOption& o : commandOptions()) {
        SCOPED_TRACE(o.name);
        ASSERT_NE(o.set, nullptr);
        if (o.offered) {
            EXPECT_NE(help.find(o.name), std::string::npos);
            EXPECT_NE(man.find(o.name), std::string::npos);
        }
        std::vector<std::string> words = {"encrypt", o.name};
        if (o.value != OptionValue::none) words.push_back("1");
        words.push_back("in.txt");
        const CommandLine c = parseCommandLine(words);
        EXPECT_EQ(c.problem.find("unknown option"), std::string::npos) << c.problem;
        EXPECT_EQ(c.problem.find("needs a value"), std::string::npos) << c.problem;
    }
}

}  // namespace
}  // namespace sorvek
