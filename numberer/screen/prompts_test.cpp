#include "numberer/screen/prompts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "numberer/screen/console_test.hpp"
#include "testkit/temp_dir.hpp"

namespace {

using numberer::EditField;
using numberer::FormatPrompt;
using namespace numberer::testing;

// The console rig on a blank screen.
struct Rig : ConsoleRig {
    explicit Rig(const std::string& keys) : ConsoleRig(keys) { console.ResetScreen(); }
};

// Text typed as keys: braces would start an item.
std::string typed(const std::string& text) {
    std::string keys;
    for (const char c : text) keys += c == '{' ? std::string("{x7B}") : std::string(1, c);
    return keys;
}

TEST(FormatPrompt, IsFortyColumns) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    struct Case {
        std::string text, line;
    };
    const Case cases[] = {
        {"", " " + std::string(38, '-') + " "},
        {" \t \t", " " + std::string(38, '-') + " "},
        {"Starting Line", " Starting Line " + std::string(24, '-') + " "},
        {"\t Starting Line  \t", " Starting Line " + std::string(24, '-') + " "},
        {"Enter Input  File", " Enter Input  File " + std::string(20, '-') + " "},
        {forty, " " + forty.substr(0, 36) + " - "},
        {forty.substr(0, 37), " " + forty.substr(0, 36) + " - "},
        {forty.substr(0, 35), " " + forty.substr(0, 35) + " -- "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatPrompt(c.text), c.line) << '"' << c.text << '"';
        EXPECT_EQ(FormatPrompt(c.text).size(), 40u);
    }
}

TEST(ParseNumber, SignedThirtyTwoBitDecimal) {
    struct Case {
        std::string text;
        bool ok;
        std::int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"0", true, 0},           {"+12", true, 12},          {"-12", true, -12},
        {"  7", true, 7},         {"007", true, 7},           {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},             {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"", false, 0},           {"-", false, 0},
        {"+", false, 0},          {"1-", false, 0},           {"--1", false, 0},
        {"1 2", false, 0},        {"12 ", false, 0},          {"99999999999999999999", false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::int32_t value = -99;
        EXPECT_EQ(numberer::ParseNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(AskNumber, FieldEditorKeys) {
    struct Case {
        std::string keys;
        std::int32_t defaultValue, value;
        int beeps;
    };
    // clang-format off
    const Case cases[] = {
        {"{Enter}", 100, 100, 0},
        {"2{Enter}", 100, 2, 0},               // the first digit replaces the default
        {"{Right}5{Enter}", 100, 1500, 0},     // insert mode at the start
        {"{Ins}{Right}5{Enter}", 100, 150, 0}, // overwrite after Ins
        {"{Backspace}{Enter}7{Enter}", 100, 7, 1},  // emptied: beep, asked again
        {"{End}{Backspace}{Backspace}{Backspace}{Enter}{Enter}{Esc}9{Enter}", 100, 9, 3},
        {"12{Esc}", 100, 100, 0},              // Esc gives back the offered text
        {"-{Enter}{Esc}5{Enter}", 100, 5, 2},  // a lone sign stays in the field
        {"2147483648{Enter}1{Enter}", 100, 1, 1},
        {"-2147483648{Enter}", 100, -2147483647 - 1, 0},
        {"a .{Enter}", 123, 123, 0},           // not allowed: ignored, no beep
        {"{Home}{Del}{Enter}", 100, 0, 0},
        {"{End}4{Enter}", 123, 1234, 0},
        {"{End}{F9}{Enter}", 123, 132, 0},
        {"{Right}{F9}{Enter}", 123, 123, 0},   // F9 needs two places before the cursor
        {"{Right}{Right}{F9}{Enter}", 123, 213, 0},
        {"{F9}9{Enter}", 123, 9, 0},           // F9 keeps the first-edit flag
        {"{CtrlRight}9{Enter}", 123, 9, 0},    // so do Ctrl-arrows
        {"{CtrlRight}{CtrlLeft}{Right}0{Enter}", 123, 1023, 0},
        {"{Right}{CtrlLeft}7{Enter}", 123, 7123, 0},
        {"{Left}{Backspace}8{Enter}", 123, 8123, 0},
        {"{Right}{Del}{Enter}", 123, 13, 0},
        {"{End}{Left}{Backspace}{Enter}", 123, 13, 0},
        {"{Tab}{x01}{Enter}", 123, 123, 2},    // other control characters beep
        {"{F1}{Up}{s99}9{Enter}", 123, 9, 3},  // unknown extended keys beep
        // Inner blanks make no number; Esc keeps the edited text.
        {"{CtrlRight}{Left}5{Enter}{Esc}{End}{Backspace}{Enter}", 123, 123, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        Rig rig(c.keys);
        rig.console.GotoXY(1, 12);
        EXPECT_EQ(numberer::AskNumber(rig.console, "Starting Line", c.defaultValue), c.value)
            << c.keys;
        EXPECT_EQ(rig.script->tones(), c.beeps) << c.keys;
        EXPECT_TRUE(rig.script->atEnd()) << c.keys;
        EXPECT_THAT(rig.screen(),
                    RowIs(12, FormatPrompt("Starting Line") + std::to_string(c.value)))
            << c.keys;
        EXPECT_EQ(rig.Attribute(12, 60), numberer::normalVideo) << rig.screen();
        EXPECT_THAT(rig.screen(), CursorAt(13, 1)) << c.keys;
    }
}

TEST(EditField, TextKeys) {
    struct Case {
        std::string keys, result;
        int beeps;
    };
    const Case cases[] = {
        {"{Enter}", "hello world", 0},
        {"{End}!{Enter}", "hello world!", 0},
        {"{Home}>{Enter}", ">hello world", 0},
        {"{Del}{Enter}", "ello world", 0},
        {"{CtrlRight}{Del}{Enter}", "hello wold", 0},
        {"{CtrlRight}{CtrlRight}{CtrlLeft}{Backspace}{Enter}", "", 0},
        {"{Right}{Right}{Right}{F9}{Enter}", "hlelo world", 0},
        {"{End}{F9}{Enter}", "hello wordl", 0},
        {"{Ins}{Home}HE{Enter}", "HEllo world", 0},
        {"{Ins}{Ins}{Home}HE{Enter}", "HEhello world", 0},
        {"{End}{Right}{Right}x{Enter}", "hello world  x", 0},
        {"{Home}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}", "world", 0},
        {"{End}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Enter}", "hello",
         0},
        {"{F1}z{Enter}", "z", 1},
        {"{Backspace}  a b  {Enter}", "  a b", 0},  // trailing blanks dropped only
        {"xyz{Esc}", "hello world", 0},
    };
    for (const Case& c : cases) {
        Rig rig(c.keys);
        EXPECT_EQ(EditField(rig.console, "hello world", 41, 12, 38, {}, true), c.result) << c.keys;
        EXPECT_EQ(rig.script->tones(), c.beeps) << c.keys;
        // Left showing in normal video.
        const std::string shown = c.keys.ends_with("{Esc}") ? "hello world" : c.result;
        EXPECT_THAT(rig.screen(), RowIs(12, std::string(40, ' ') + shown)) << c.keys;
        for (int column = 41; column <= 80; ++column)
            ASSERT_EQ(rig.Attribute(12, column), numberer::normalVideo)
                << c.keys << column << rig.screen();
    }
}

TEST(EditField, EndOnBlankAndFullBuffers) {
    {
        Rig rig("{End}a{Enter}");
        EXPECT_EQ(EditField(rig.console, "", 41, 12, 38, {}, false), "a");
        EXPECT_THAT(rig.screen(), RowIs(12, ""));  // not kept
    }
    {
        // The cursor on the last place of a full buffer: a typed character
        // would push that place out, so it beeps and changes nothing.
        Rig rig("{End}b{Enter}");
        const std::string full(255, 'a');
        EXPECT_EQ(EditField(rig.console, full, 41, 12, 38, {}, false), full);
        EXPECT_EQ(rig.script->tones(), 1);
    }
}

TEST(EditField, FullAtPlace255BeepsForEveryFurtherCharacter) {
    std::string text;
    for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('A' + i % 26));
    for (const char* mode : {"", "{Ins}"}) {
        SCOPED_TRACE(mode);
        Rig rig(std::string(mode) + text + "{Enter}");
        const std::string result = EditField(rig.console, "", 41, 12, 38, {}, true);
        EXPECT_EQ(result, text.substr(0, 255));
        EXPECT_EQ(rig.script->tones(), 45);
        EXPECT_THAT(rig.screen(), RowIs(12, std::string(40, ' ') + text.substr(0, 38)));
    }
    // Moved back onto place 255 on purpose, a character replaces it (with
    // insert off) or is refused (insert on: it would push the last one out).
    Rig overwrite(text.substr(0, 255) + "{Left}{Right}{Ins}z{Enter}");
    EXPECT_EQ(EditField(overwrite.console, "", 41, 12, 38, {}, true), text.substr(0, 254) + "z");
    EXPECT_EQ(overwrite.script->tones(), 0);
}

// The screen while editing: the keys run out before Enter, so the screen
// keeps the last drawing.
Screen drawnField(const std::string& keys) {
    Rig rig(keys);
    EXPECT_THROW(EditField(rig.console, "", 41, 12, 38, {}, true), pc::ProgramExit);
    for (int column = 41; column <= 78; ++column)
        EXPECT_EQ(rig.Attribute(12, column), numberer::reverseVideo)
            << keys << column << rig.screen();
    EXPECT_EQ(rig.Attribute(12, 40), numberer::normalVideo) << rig.screen();
    EXPECT_EQ(rig.Attribute(12, 79), numberer::normalVideo) << rig.screen();
    return rig.screen();
}

// The 38 places of the field from column 41, and the cursor in them.
::testing::Matcher<const Screen&> FieldShows(const std::string& cells, int cursorColumn) {
    return ::testing::AllOf(CellsAre(12, 41, cells), CursorAt(12, cursorColumn));
}

TEST(EditField, WindowFollowsTheCursor) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    EXPECT_THAT(drawnField(forty.substr(0, 37)), FieldShows(forty.substr(0, 37) + " ", 78));
    // Place 41 is the cursor's: the window shows places 4 to 41.
    EXPECT_THAT(drawnField(forty), FieldShows(forty.substr(3) + " ", 78));
    EXPECT_THAT(drawnField(forty + "{Home}"), FieldShows(forty.substr(0, 38), 41));
    // Back to the start then past the end again.
    EXPECT_THAT(drawnField(forty + "{Home}{End}"), FieldShows(forty.substr(3) + " ", 78));
    // Moving left inside the window does not move it.
    EXPECT_THAT(drawnField(forty + "{Left}{Left}{Left}"), FieldShows(forty.substr(3) + " ", 75));
}

TEST(AskYesNo, WaitsForYOrN) {
    struct Case {
        std::string keys;
        bool result;
        char shown;
    };
    const Case cases[] = {
        {"x{Enter}{F1}7y", true, 'Y'}, {"Y", true, 'Y'}, {"{Esc}n", false, 'N'}, {"N", false, 'N'}};
    for (const Case& c : cases) {
        Rig rig(c.keys);
        rig.console.GotoXY(1, 12);
        EXPECT_EQ(numberer::AskYesNo(rig.console, "Suppress Comments ?"), c.result) << c.keys;
        EXPECT_EQ(rig.script->tones(), 0);
        EXPECT_THAT(rig.screen(), RowIs(12, FormatPrompt("Suppress Comments ?") + c.shown));
        EXPECT_THAT(rig.screen(), CursorAt(13, 1));
    }
}

class AskFileName : public ::testing::Test {
protected:
    // Relative answers expand against the current directory; a short one
    // keeps every answer on its screen line.
    void SetUp() override {
        std::ofstream(dir + "/prog.bas") << "PRINT 1\r\n";
        std::ofstream(dir + "/lib.bas") << "PRINT 2\r\n";
        std::filesystem::create_directory(dir + "/sub");
    }

    struct Answer {
        std::string name;
        int beeps;
        Screen screen;
    };
    Answer ask(const std::string& keys, bool mustExist, std::string name = {}) {
        Rig rig(keys);
        rig.console.GotoXY(1, 12);
        const std::string result =
            numberer::AskFileName(rig.console, "Enter Input  File", mustExist, name);
        EXPECT_EQ(result, name);
        EXPECT_TRUE(rig.script->atEnd()) << keys;
        EXPECT_EQ(rig.console.WhereY(), 13) << rig.screen();
        return {result, rig.script->tones(), rig.screen()};
    }

    testkit::InTempDir here;
    const std::string dir = here.dir.path();
};

TEST_F(AskFileName, MissingInputIsRefusedAndAskedAgain) {
    const Answer a =
        ask(typed(dir + "/missing.bas") + "{Enter}" + typed(dir + "/prog.bas") + "{Enter}", true);
    EXPECT_EQ(a.name, dir + "/prog.bas");
    EXPECT_EQ(a.beeps, 1);
    // The line holds the final answer alone, nothing left of the first one.
    EXPECT_THAT(a.screen, RowIs(12, FormatPrompt("Enter Input  File") + dir + "/prog.bas"));
}

TEST_F(AskFileName, MissingOutputIsAccepted) {
    const Answer a = ask(typed(dir + "/new.bas") + "{Enter}", false);
    EXPECT_EQ(a.name, dir + "/new.bas");
    EXPECT_EQ(a.beeps, 0);
}

TEST_F(AskFileName, OtherLetterCaseFindsTheFile) {
    const Answer a = ask(typed(dir + "/LIB.BAS") + "{Enter}", true);
    EXPECT_EQ(a.name, dir + "/LIB.BAS");  // kept as typed
    EXPECT_EQ(a.beeps, 0);
}

TEST_F(AskFileName, DirectoriesAreRefused) {
    // A name ending in a separator has no file name: refused, and the retry
    // offers the expanded form to complete.
    const std::string cwd = std::filesystem::current_path().string();
    const Answer a = ask("sub/{Enter}{End}x.bas{Enter}", false);
    EXPECT_EQ(a.name, (cwd == "/" ? "" : cwd) + "/sub/x.bas");
    EXPECT_EQ(a.beeps, 1);

    const Answer root = ask("/{Enter}" + typed(dir + "/prog.bas") + "{Enter}", false);
    EXPECT_EQ(root.name, dir + "/prog.bas");
    EXPECT_EQ(root.beeps, 1);

    // An existing directory is no input file.
    const Answer sub = ask(typed(dir + "/sub") + "{Enter}{End}/../lib.bas{Enter}", true);
    EXPECT_EQ(sub.name, dir + "/lib.bas");
    EXPECT_EQ(sub.beeps, 1);
}

TEST_F(AskFileName, EscKeepsTheCurrentName) {
    const Answer a = ask("junk{Esc}", true, dir + "/sub/../prog.bas");
    EXPECT_EQ(a.name, dir + "/prog.bas");
    EXPECT_EQ(a.beeps, 0);
}

TEST_F(AskFileName, NameThatFillsTheFieldIsRefusedWithItsFileError) {
    // 300 characters typed: the field beeps for the 45 it cannot take, the
    // 255 it holds are refused (they may not be the name meant), and the
    // file error stays on row 24 until a good answer clears it.
    Rig rig(std::string(300, 'x') + "{Enter}short.bas{Enter}");
    rig.console.GotoXY(1, 12);
    std::string name;
    EXPECT_EQ(numberer::AskFileName(rig.console, "Enter Output File", false, name),
              dir + "/short.bas");
    EXPECT_EQ(rig.script->tones(), 45 + 1);
    EXPECT_THAT(rig.screen(), RowIs(24, ""));
    EXPECT_THAT(rig.screen(), RowIs(12, FormatPrompt("Enter Output File") + dir + "/short.bas"));

    Rig shown(std::string(255, 'y') + "{Enter}");
    shown.console.GotoXY(1, 12);
    name.clear();
    EXPECT_THROW(numberer::AskFileName(shown.console, "Enter Input  File", true, name),
                 pc::ProgramExit);
    EXPECT_THAT(shown.screen(),
                RowIs(24, ("File error 5 opening " + std::string(255, 'y')).substr(0, 80)));
}

}  // namespace
