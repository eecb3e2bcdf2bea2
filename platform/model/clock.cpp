/*
 * Reads the system clock into local calendar fields, and turns a calendar date into a day number
 * with integer arithmetic alone.
 */
#include "platform/model/clock.hpp"

#include <time.h>

#include <algorithm>

namespace pc {

DateTime systemNow() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    const time_t seconds = ts.tv_sec;
    ::localtime_r(&seconds, &local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000L);
    return t;
}

std::int64_t julianDay(int year, int month, int day) {
    // Fliegel and Van Flandern's integer form for the Gregorian calendar.
    const std::int64_t a = (14 - month) / 12;
    // January and February count as months 10 and 11 of the year before, putting the leap day
    // last: 2000-01-01 gives y = 6799, m = 10 and day 2451545.
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace pc
