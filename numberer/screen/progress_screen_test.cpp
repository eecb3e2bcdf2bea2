#include "numberer/screen/progress_screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "numberer/screen/console_test.hpp"

namespace numberer {
namespace {

using namespace testing;

// A field write: a number, or a text.
struct FieldWrite {
    ScreenField field;
    bool number;
    std::int32_t value;
    std::string text;
};

void Apply(ProgressScreen& screen, const std::vector<FieldWrite>& writes) {
    for (const FieldWrite& w : writes) {
        if (w.number)
            screen.ShowNumber(w.field, w.value);
        else
            screen.ShowText(w.field, w.text);
    }
}

// Every cell's character and attribute, and the cursor.
std::string Everything(const ScriptMachine& rig) {
    std::string all = rig.screen().text();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            all += static_cast<char>(rig.Attribute(row, column));
    return all;
}

TEST(ProgressScreen, HeldWritesLeaveWhatWritingEachWouldLeave) {
    const ScreenField nearTheEnd{9, 75, 12};
    const ScreenField belowTheScreen{30, 90, 5};
    struct Case {
        const char* what;
        std::vector<FieldWrite> writes;
    };
    const Case cases[] = {
        {"a count and an error each line",
         {{lineCountField, true, 1, ""},
          {errorNumberField, true, 65529, ""},
          {errorNameField, false, 0, ""},
          {errorMessageField, false, 0, "Number Exceeds65529"},
          {lineCountField, true, 2, ""}}},
        // Seven digits run over the border into the last symbol's field,
        // and a later symbol covers part of them again.
        {"a wide count over the next field",
         {{lastSymbolField, false, 0, "FIRST"},
          {lineCountField, true, 1234567, ""},
          {lastSymbolField, false, 0, "S"},
          {lineCountField, true, 1234568, ""}}},
        // A narrower number later leaves the digits the wider one put
        // beyond the field.
        {"a narrower number after a wider one",
         {{errorNumberField, true, 123456, ""},
          {errorNumberField, true, 7, ""},
          {errorNumberField, true, -2147483647 - 1, ""},
          {errorNumberField, true, 42, ""}}},
        {"texts longer than their fields and cut at the edge",
         {{errorMessageField, false, 0, std::string(40, 'M')},
          {nearTheEnd, false, 0, "ABCDEFGHIJKLMNOP"},
          {belowTheScreen, true, 99, ""},
          {outputNameField, false, 0, "A.BAS"},
          {InputLevelField(2), false, 0, "LONGNAME.BASIC"}}},
        // Numbers wait for their digits while held: more of them than wait
        // at once, one narrower than the one waiting in its field, one that
        // a text covers in part before another number comes.
        {"more numbers than wait at once",
         {{passField, true, 1, ""},
          {lineCountField, true, 2, ""},
          {symbolCountField, true, 3, ""},
          {errorNumberField, true, 4, ""},
          {nearTheEnd, true, 1234567890, ""},
          {belowTheScreen, true, 6, ""},
          {lineCountField, true, 7, ""},
          {passField, true, 8, ""}}},
        {"a narrower count after a wide one that waits",
         {{lineCountField, true, 1234567, ""},
          {lineCountField, true, 5, ""},
          {lastSymbolField, false, 0, "X"},
          {lineCountField, true, 9876543, ""},
          {lastSymbolField, false, 0, "Y"},
          {lineCountField, true, 9876544, ""}}},
        {"the last write leaves the cursor",
         {{errorMessageField, false, 0, "Undefined Symbol"},
          {passField, true, 2, ""},
          {InputLevelField(4), false, 0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleRig direct(""), held("");
        direct.console.ResetScreen();
        held.console.ResetScreen();
        ProgressScreen directScreen(&direct.console), heldScreen(&held.console);
        directScreen.DrawTemplate();
        heldScreen.DrawTemplate();
        // A cell of another attribute beside the fields keeps it.
        for (ConsoleRig* rig : {&direct, &held}) {
            rig->console.ReverseVideo();
            rig->console.GotoXY(26, 5);
            rig->console.WriteClipped("R");
            rig->console.NormalVideo();
        }
        Apply(directScreen, c.writes);
        {
            const ProgressScreen::Hold hold(heldScreen);
            Apply(heldScreen, c.writes);
        }
        EXPECT_EQ(Everything(held), Everything(direct))
            << held.screen().text() << direct.screen().text();
    }
}

TEST(ProgressScreen, HeldFieldsAreDrawnOnlyWhenAFrameIsDue) {
    ConsoleRig rig("");
    rig.console.ResetScreen();
    ProgressScreen screen(&rig.console);
    screen.DrawTemplate();
    const ProgressScreen::Hold hold(screen);
    const auto tick = [&] {
        for (int i = 0; i < 100; ++i) screen.Tick();
    };
    screen.ShowNumber(lineCountField, 5);
    tick();
    // The script's clock has not moved: nothing is drawn yet.
    EXPECT_THAT(rig.screen(), FieldIs(lineCountField, "\u2591\u2591\u2591\u2591\u2591"));
    rig.machine.waitTicks(1);
    tick();
    EXPECT_THAT(rig.screen(), FieldIs(lineCountField, "    5"));
    screen.ShowNumber(lineCountField, 6);
    tick();
    EXPECT_THAT(rig.screen(), FieldIs(lineCountField, "    5"));
}

}  // namespace
}  // namespace numberer
