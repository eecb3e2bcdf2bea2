// The graphics screens, the time of day and the pseudorandom generator.
#pragma once
#include <cstdint>

#include "sorvek/services/console.hpp"
#include "sorvek/services/numbers.hpp"

namespace sorvek {

class Screens {
public:
    explicit Screens(Console& console);
    // The same screen again changes nothing; another one switches, clears and
    // resets the console; a screen that does not exist or cannot be shown: 5.
    void selectScreen(Int16 screen);
    // Rounded (ties to even), set in the default drawing colour; outside: ignored.
    void setPoint(Real x, Real y);
    int active() const;
    int startupMode() const { return startupMode_; }

private:
    Console& console_;
    int startupMode_;
};

// "HH:MM:SS", rounded to the nearest second (hundredths >= 50 count up).
Bytes timeOfDay(pc::Machine& machine);

class RandomGenerator {
public:
    static constexpr std::uint32_t startValue = 2463534242u;  // never to change
    RandomGenerator() { reset(); }
    void reset() { state_ = startValue; }
    // state = 134775813 * state + 1 (mod 2^32); u = (state >> 1) / 2^31.
    Real next();
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = startValue;
};

}  // namespace sorvek
