// numberer's completion scripts, made from its options table, as the shells
// read them: every option, and file names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "numberer/command/command.hpp"
#include "testkit/completion.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace numberer {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using testkit::Shell;

// Runs each test once per shell, with the shell as the test's parameter.
class NumbererCompletion : public ::testing::TestWithParam<Shell> {
protected:
    // A skip raised in SetUp keeps the test's body from running, so a machine without one of the
    // shells reports a skip and not a failure.
    void SetUp() override {
        if (!testkit::hasShell(GetParam()))
            GTEST_SKIP() << testkit::shellName(GetParam()) << " is not installed";
    }
};

TEST_P(NumbererCompletion, OffersEveryOptionOfTheTable) {
    // The scripts stay out of the folder being completed in, so prog.bas is the one file the test
    // puts there.
    const testkit::TempDir scripts, work;
    testkit::writeFile(work.file("prog.bas"), "");
    // One Program feeds the three generators, and the three scripts are written whichever shell is
    // under test.
    const pc::completion::Program program = CommandLineCompletion();
    testkit::writeFile(scripts.file("numberer.bash"), pc::completion::bashScript(program));
    testkit::writeFile(scripts.file("_numberer"), pc::completion::zshScript(program));
    testkit::writeFile(scripts.file("numberer.fish"), pc::completion::fishScript(program));
    // Every option the help lists.
    const std::vector<std::string> options = {
        "--start", "--step",   "--no-comments", "--squeeze", "--on", "--map",     "--keep-going",
        "-o",      "--output", "--labels",      "--help",    "-h",   "--version", "-V"};
    // The superset lets a shell offer more than the list, but a missing option fails.
    EXPECT_THAT(testkit::offered(GetParam(), scripts.path(), "numberer", "numberer -", work.path()),
                IsSupersetOf(options));
    EXPECT_THAT(
        testkit::offered(GetParam(), scripts.path(), "numberer", "numberer pr", work.path()),
        Contains("prog.bas"));
}

// The shell's name becomes the suffix of the test's name, so it must be unique and made of
// characters that googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Shells, NumbererCompletion,
                         ::testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                         [](const auto& info) {
                             return std::string(testkit::shellName(info.param));
                         });

}  // namespace
}  // namespace numberer
