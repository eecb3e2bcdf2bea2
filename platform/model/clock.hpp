// Calendar date and time of day as the PC clock gives them.
#pragma once
#include <cstdint>

namespace pc {

struct DateTime {
    int year = 2000, month = 1, day = 1;
    int hour = 12, minute = 0, second = 0, hundredths = 0;
};

// The system timer ticks 18.2 times a second (1193180 / 65536 Hz).
inline constexpr double ticksPerSecond = 1193180.0 / 65536.0;

// The date and time of day of the system's clock, in the local time zone.
DateTime systemNow();

// Julian day number of a Gregorian date (noon-based count, as astronomers use).
std::int64_t julianDay(int year, int month, int day);

}  // namespace pc
