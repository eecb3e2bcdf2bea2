#include "platform/clock.hpp"

namespace pc {

std::int64_t julianDay(int year, int month, int day) {
    // Fliegel and Van Flandern's integer form for the Gregorian calendar.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace pc
