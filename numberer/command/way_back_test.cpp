// The way back and numbering together: a label form numbered again.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numberer/labels/labels.hpp"
#include "numberer/passes/numbering_test.hpp"

namespace numberer {
namespace {

// Programs made of every kind of line, numbered uniformly, come back from
// the label form numbered with the same start and step. (Runs of blanks and
// brackets after REM and in DATA come back only in lines without a label: a
// labelled line keeps them in strings and comments alone, as the table above
// shows.)
TEST(ToLabelForm, NumberedAgainGivesTheProgramBack) {
    std::mt19937 random(20261222);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    struct Numbers {
        std::int32_t start, step;
    };
    const Numbers numbering[] = {{10, 10}, {100, 5}, {1, 1}, {1000, 3}};
    for (int program = 0; program < 40; ++program) {
        const Numbers numbers = numbering[program % 4];
        const int count = 5 + pick(40);
        const auto line = [&] {
            return std::to_string(numbers.start + pick(count) * numbers.step);
        };
        std::string source;
        for (int i = 0; i < count; ++i) {
            std::string text;
            switch (pick(16)) {
            case 0: text = "PRINT \"A  B [x] GOTO " + line() + "\""; break;
            case 1: text = "GOTO " + line(); break;
            case 2: text = "gosub " + line() + ": X = X + 1"; break;
            case 3: text = "IF X > 2 THEN " + line() + " ELSE " + line(); break;
            case 4: text = "ON X GOTO " + line() + "," + line() + ",," + line(); break;
            case 5: text = "REM NOTES: GOTO " + line(); break;
            case 6: text = "X = X + 1 ' a note [z]  " + line(); break;
            case 7: text = "DATA 1, \"2  [d]\", GOTO"; break;
            case 8: text = "=X"; break;
            case 9: text = "!Y"; break;
            case 10: text = "2 Z"; break;
            case 11: text = "IF ERL = " + line() + " THEN RESUME NEXT ELSE RESUME " + line(); break;
            case 12: text = "ON ERROR GOTO 0: RESTORE " + line(); break;
            case 13: text = "' comment  [c]"; break;
            case 14: text = "IF " + line() + "=ERL THEN RETURN " + line(); break;
            default: text = "RUN " + line(); break;
            }
            source += std::to_string(numbers.start + i * numbers.step) + " " + text +
                      (i % 2 ? "\r\n" : "\n");
        }
        SCOPED_TRACE(source);
        const LabelForm form = ToLabelForm(source, "P.BAS");
        EXPECT_EQ(form.messages, std::vector<std::string>{});

        testkit::InTempDir directory;
        JobSettings settings;
        settings.startingNumber = numbers.start;
        settings.increment = numbers.step;
        testing::PassRun run(directory, {{"MAIN.BAS", form.text}}, settings);
        std::string expected;
        std::istringstream lines(source);
        for (std::string text; std::getline(lines, text);) {
            if (text.back() == '\r') text.pop_back();
            expected += text + "\r\n";
        }
        EXPECT_EQ(run.output, expected) << form.text;
    }
}

}  // namespace
}  // namespace numberer
