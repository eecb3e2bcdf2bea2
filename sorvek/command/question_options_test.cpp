// The table of the job's questions against the command line: every question
// has a spelling on the command line or says why it has none, and every
// spelling is one the parser takes, the help shows and the man page
// describes, as does every question.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sorvek/command/command_line.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "testkit/files.hpp"

namespace sorvek {
namespace {

std::vector<std::string> spellings(std::string_view options) {
    std::vector<std::string> out;
    std::istringstream in{std::string(options)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The man page's text with its escaped minus signs as the help has them.
std::string manPage() {
    std::string text = testkit::readFile(PORT_SOURCE_DIR "/sorvek/sorvek.1");
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

TEST(QuestionOptions, EveryQuestionHasASpellingOrAReasonInTheHelpAndTheManPage) {
    const std::string man = manPage();
    ASSERT_FALSE(man.empty());
    const std::string help = std::string(commandUsage) + commandHelp;
    for (const QuestionRow& q : questionRows) {
        SCOPED_TRACE(std::string(q.name));
        EXPECT_NE(q.options.empty(), q.noOption.empty())
            << q.name << ": a spelling on the command line, or a reason why there is none";
        EXPECT_NE(man.find(q.shown), std::string::npos) << q.shown << " is not in the man page";
        for (const std::string& spelling : spellings(q.options)) {
            EXPECT_NE(help.find(spelling), std::string::npos) << spelling << " is not in --help";
            EXPECT_NE(man.find(spelling), std::string::npos)
                << spelling << " is not in the man page";
            if (spelling.rfind("-", 0) != 0) continue;
            // The parser knows it: a value follows where it takes one.
            for (const std::vector<std::string>& words :
                 {std::vector<std::string>{"encrypt", spelling, "1", "in.txt"},
                  std::vector<std::string>{"encrypt", spelling, "in.txt"}}) {
                const CommandLine c = parseCommandLine(words);
                EXPECT_EQ(c.problem.find("unknown option"), std::string::npos) << c.problem;
            }
        }
    }
}

}  // namespace
}  // namespace sorvek
