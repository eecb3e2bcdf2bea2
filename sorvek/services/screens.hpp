// The screens: the text screen and the graphics screens of the plots, and
// their points.
#pragma once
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

}  // namespace sorvek
