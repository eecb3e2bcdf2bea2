// sorvek's completion scripts, made from the option tables, as the shells
// read them: every option of encrypt and decrypt offered after them, the
// commands and --help and --version before; never an option that is only
// refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sorvek/command/command_line.hpp"
#include "testkit/completion.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;
using testkit::Shell;

// The parameter is the shell, so each test of this fixture runs once for bash, once for zsh and
// once for fish.
class SorvekCompletion : public ::testing::TestWithParam<Shell> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so a machine without one of the
        // shells still tests the others.
        if (!testkit::hasShell(GetParam()))
            GTEST_SKIP() << testkit::shellName(GetParam()) << " is not installed";
    }
};

TEST_P(SorvekCompletion, OffersEveryOptionOfTheTables) {
    const testkit::TempDir scripts;
    const pc::completion::Program program = commandLineCompletion();
    testkit::writeFile(scripts.file("sorvek.bash"), pc::completion::bashScript(program));
    // zsh looks for a command's completion in a file named with a leading underscore.
    testkit::writeFile(scripts.file("_sorvek"), pc::completion::zshScript(program));
    testkit::writeFile(scripts.file("sorvek.fish"), pc::completion::fishScript(program));
    std::vector<std::string> spellings, refused;
    for (const CommandOption& o : commandOptions()) {
        (o.offered ? spellings : refused).push_back(o.name);
        // An option without a short name has "" there, not a null pointer, so its first character
        // tells.
        if (*o.shortName) spellings.push_back(o.shortName);
    }
    // With no refused option in the table, the check below that none is offered would pass without
    // testing anything.
    ASSERT_FALSE(refused.empty());
    for (const char* command : {"encrypt", "decrypt"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> offered = testkit::offered(
            GetParam(), scripts.path(), "sorvek", "sorvek " + std::string(command) + " -");
        // A superset, so the shell may offer more than the table's spellings without failing the
        // test.
        EXPECT_THAT(offered, IsSupersetOf(spellings));
        for (const std::string& r : refused) EXPECT_THAT(offered, Not(Contains(r)));
    }
    EXPECT_THAT(testkit::offered(GetParam(), scripts.path(), "sorvek", "sorvek "),
                IsSupersetOf({"encrypt", "decrypt"}));
    std::vector<std::string> own;
    // Both spellings are taken unconditionally here, so every program option needs a short one: an
    // empty name would be looked for among the offers.
    for (const CommandOption& o : programOptions()) own.insert(own.end(), {o.name, o.shortName});
    EXPECT_THAT(testkit::offered(GetParam(), scripts.path(), "sorvek", "sorvek -"),
                IsSupersetOf(own));
}

INSTANTIATE_TEST_SUITE_P(Shells, SorvekCompletion,
                         ::testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                         [](const auto& info) {
                             // The shell's name becomes the end of the test's name, where
                             // googletest accepts only letters, digits and underscores.
                             return std::string(testkit::shellName(info.param));
                         });

}  // namespace
}  // namespace sorvek
