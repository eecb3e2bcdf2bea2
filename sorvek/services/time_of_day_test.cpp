/*
 * Starts a scripted machine at a set clock time for each case and compares the text timeOfDay
 * returns.
 */
#include "sorvek/services/time_of_day.hpp"

#include <gtest/gtest.h>

#include "platform/script/script_backend.hpp"

namespace {

TEST(Clock, TimeOfDayRoundsToTheNearestSecond) {
    // The last number is hundredths: 49 leaves 10:00:59 alone, 50 carries into the minute, and at
    // 23:59:59 the carry wraps to 00:00:00.
    struct Case {
        pc::DateTime at;
        const char* expected;
    } cases[] = {
        {{2000, 12, 31, 23, 59, 59, 50}, "00:00:00"}, {{2000, 1, 1, 10, 0, 59, 49}, "10:00:59"},
        {{2000, 1, 1, 10, 0, 59, 50}, "10:01:00"},    {{2000, 1, 1, 9, 59, 59, 99}, "10:00:00"},
        {{2000, 1, 1, 0, 0, 0, 0}, "00:00:00"},       {{2000, 1, 1, 7, 5, 3, 0}, "07:05:03"},
    };
    for (const auto& c : cases) {
        pc::ScriptOptions options;
        options.clockStart = c.at;
        pc::Machine machine(pc::ScriptBackend::fromText("", options));
        EXPECT_EQ(sorvek::timeOfDay(machine), c.expected);
    }
}

}  // namespace
