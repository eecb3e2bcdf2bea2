/*
 * Formats the machine's clock as eight characters, rounding in seconds since midnight so that a
 * carry reaches minutes and hours by itself.
 */
#include "sorvek/services/time_of_day.hpp"

#include <cstdio>

namespace sorvek {

Bytes timeOfDay(pc::Machine& machine) {
    const pc::DateTime t = machine.now();
    int seconds = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    // 23:59:59.50 rounds to 86400, which wraps to 00:00:00.
    seconds %= 24 * 60 * 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return Bytes(text, 8);
}

}  // namespace sorvek
