// The completion scripts as the shells read them: every option of a table
// offered after its command, the commands at the start, a file name after
// an option that takes one; an option added to the table offered too.
#include "platform/completion/completion.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/completion.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace {

using pc::completion::Program;
using pc::completion::Value;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;
using testkit::Shell;

Program demo() {
    Program p;
    p.name = "demo";
    p.options = {{"--help", "-h", Value::none, "this text"}};
    p.commands.push_back({"go",
                          {{"--alpha", "", Value::file, "a file [of bytes]: read"},
                           {"--beta", "-b", Value::other, "it's a number"},
                           {"--gamma", "", Value::none, ""}},
                          true});
    p.commands.push_back({"stop", {{"--now", "", Value::none, ""}}, false});
    return p;
}

void writeAll(const Program& p, const testkit::TempDir& dir) {
    testkit::writeFile(dir.file(p.name + ".bash"), pc::completion::bashScript(p));
    testkit::writeFile(dir.file("_" + p.name), pc::completion::zshScript(p));
    testkit::writeFile(dir.file(p.name + ".fish"), pc::completion::fishScript(p));
}

class Completion : public ::testing::TestWithParam<Shell> {
protected:
    void SetUp() override {
        if (!testkit::hasShell(GetParam()))
            GTEST_SKIP() << testkit::shellName(GetParam()) << " is not installed";
    }
};

TEST_P(Completion, OffersEveryOptionOfTheTableAndTheCommands) {
    const testkit::TempDir scripts, work;
    testkit::writeFile(work.file("notes.txt"), "");
    Program p = demo();
    writeAll(p, scripts);
    const Shell shell = GetParam();
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo go -", work.path()),
                IsSupersetOf({"--alpha", "--beta", "-b", "--gamma"}));
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo stop --", work.path()),
                Contains("--now"));
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo ", work.path()),
                IsSupersetOf({"go", "stop"}));
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo -", work.path()),
                IsSupersetOf({"--help", "-h"}));
    // A file after the option that takes one, and among the names.
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo go --alpha no", work.path()),
                Contains("notes.txt"));
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo go no", work.path()),
                Contains("notes.txt"));

    // An option added to the table: offered, with no other change.
    p.commands[0].options.push_back({"--delta", "", Value::none, "new"});
    writeAll(p, scripts);
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo go --d", work.path()),
                Contains("--delta"));
    EXPECT_THAT(testkit::offered(shell, scripts.path(), "demo", "demo stop --", work.path()),
                Not(Contains("--delta")));
}

INSTANTIATE_TEST_SUITE_P(Shells, Completion,
                         ::testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                         [](const auto& info) {
                             return std::string(testkit::shellName(info.param));
                         });

}  // namespace
