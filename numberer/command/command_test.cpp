/*
 * Runs rows of sample arguments through ParseCommandLine and sample names through
 * DefaultOutputName, comparing each result with the one written beside it. Good arguments are
 * checked field by field with an empty problem, bad ones by the whole text of problem, so a
 * changed word in a message fails here. Nothing is run and no file is opened: the names in the
 * rows are plain text to the parser.
 */
#include "numberer/command/command.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace numberer {
namespace {

// The conditional digits switched on, in order.
std::string DigitsOn(const std::array<bool, 10>& conditionals) {
    // The index becomes its character by counting up from '0', so entries 0, 1 and 3 give "013".
    // This holds for one-digit indexes, which the array's size of ten guarantees.
    std::string digits;
    for (std::size_t digit = 0; digit < conditionals.size(); ++digit)
        if (conditionals[digit]) digits += static_cast<char>('0' + digit);
    return digits;
}

TEST(ParseCommandLine, OptionsAndTheirValues) {
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t startingNumber, increment;
        bool suppressComments, eliminateBlanks;
        const char *digitsOn, *map, *output, *input;
    };
    // A row without an option expects its default: start 100, step 10, both switches off and digit
    // 0 alone on. --on replaces that set rather than adding to it, so an empty value leaves no
    // digit on. Of -ox.bas and --output=y.bas the later one wins, and after -- a name may begin
    // with a dash.
    const Case cases[] = {
        {{"p.src"}, 100, 10, false, false, "0", "", "", "p.src"},
        {{"--start", "5", "--step=3", "p.src"}, 5, 3, false, false, "0", "", "", "p.src"},
        {{"--no-comments", "--squeeze", "--on", "013", "p.src"},
         100,
         10,
         true,
         true,
         "013",
         "",
         "",
         "p.src"},
        {{"--on=", "p.src"}, 100, 10, false, false, "", "", "", "p.src"},
        {{"-o", "x.bas", "--map", "m.txt", "p.src"},
         100,
         10,
         false,
         false,
         "0",
         "m.txt",
         "x.bas",
         "p.src"},
        {{"-ox.bas", "--output=y.bas", "p.src"}, 100, 10, false, false, "0", "", "y.bas", "p.src"},
        {{"--", "-p.src"}, 100, 10, false, false, "0", "", "", "-p.src"},
        {{"-"}, 100, 10, false, false, "0", "", "", "-"},
        {{"--start", "65529", "-o", "-", "-"}, 65529, 10, false, false, "0", "", "-", "-"},
        {{"--step", "2147483647", "p.src"}, 100, 2147483647, false, false, "0", "", "", "p.src"},
    };
    // The trace prints the arguments of the failing row, and the expectations carry on after a
    // failure, so one run shows every wrong field.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.problem, "");
        EXPECT_EQ(line.settings.startingNumber, c.startingNumber);
        EXPECT_EQ(line.settings.increment, c.increment);
        EXPECT_EQ(line.settings.suppressComments, c.suppressComments);
        EXPECT_EQ(line.settings.eliminateBlanks, c.eliminateBlanks);
        EXPECT_EQ(DigitsOn(line.settings.conditionals), c.digitsOn);
        EXPECT_EQ(line.map, c.map);
        EXPECT_EQ(line.output, c.output);
        EXPECT_EQ(line.input, c.input);
    }
}

TEST(ParseCommandLine, Problems) {
    struct Case {
        std::vector<std::string> arguments;
        const char* problem;
    };
    // An empty problem marks a row that must be accepted: --labels with --keep-going parses, and
    // the conflict is left to be seen from numberingOptions.
    const Case cases[] = {
        {{"--step", "2147483648", "p.src"},
         "--step takes a whole number from 1 to 2147483647, not '2147483648'"},
        {{"--start", "+5", "p.src"}, "--start takes a whole number from 1 to 65529, not '+5'"},
        {{"--start", "", "p.src"}, "--start takes a whole number from 1 to 65529, not ''"},
        // Every line would be numbered beyond the highest number.
        {{"--start", "65530", "p.src"},
         "--start takes a whole number from 1 to 65529, not '65530'"},
        {{"--start=2147483647", "p.src"},
         "--start takes a whole number from 1 to 65529, not '2147483647'"},
        {{"--labels", "--keep-going", "p.bas"}, ""},
        {{"-o"}, "option -o needs a value"},
        {{"-o", "", "p.src"}, "-o needs a file name"},
        {{"--map=", "p.src"}, "--map needs a file name"},
        {{"-x", "p.src"}, "unknown option -x"},
        {{"--version=2"}, "option --version takes no value"},
        {{}, "no input file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(ParseCommandLine(c.arguments).problem, c.problem);
    }
    // --keep-going counts as a numbering option besides switching on writeDespiteErrors, which
    // stays off without it.
    EXPECT_TRUE(ParseCommandLine({"--labels", "--keep-going", "p.bas"}).numberingOptions);
    EXPECT_TRUE(ParseCommandLine({"--keep-going", "p.src"}).settings.writeDespiteErrors);
    EXPECT_FALSE(ParseCommandLine({"p.src"}).settings.writeDespiteErrors);
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"--version"}).version);
}

TEST(DefaultOutputName, ReplacesTheExtensionOfTheLastName) {
    // A dot in a folder's name or at the start of the last name begins no extension: dir.v2/prog
    // and .profile gain .bas, while d/.x.src loses .src alone.
    const std::pair<const char*, const char*> cases[] = {
        {"prog.src", "prog.bas"},           {"prog", "prog.bas"},         {"a.b.c", "a.b.bas"},
        {"dir.v2/prog", "dir.v2/prog.bas"}, {".profile", ".profile.bas"}, {"d/.x.src", "d/.x.bas"},
        {"prog.BAS", "prog.bas"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(DefaultOutputName(input), output) << input;
}

}  // namespace
}  // namespace numberer
