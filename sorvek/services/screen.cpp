#include "sorvek/services/screen.hpp"

#include <cmath>
#include <cstdio>

namespace sorvek {

Screens::Screens(Console& console)
    : console_(console), startupMode_(console.machine().display().mode()) {}

int Screens::active() const { return console_.machine().display().mode(); }

void Screens::selectScreen(Int16 screen) {
    const int mode = screen.value();
    if (mode == active()) return;
    // The machine refuses a mode the adapter lacks or the back end cannot
    // show, and then has changed nothing.
    if (!pc::screenGeometry(mode) || !console_.machine().setMode(mode))
        raiseError(err::illegalFunctionCall);
    console_.resetForScreen();
}

void Screens::setPoint(Real x, Real y) {
    pc::Machine& machine = console_.machine();
    pc::Display& display = machine.display();
    if (!display.graphics()) return;
    const pc::ScreenGeometry& g = display.geometry();
    // nearbyint rounds in the current mode: to nearest, ties to even.
    const Real rx = std::nearbyint(x), ry = std::nearbyint(y);
    if (!(rx >= 0 && rx < g.pixelWidth && ry >= 0 && ry < g.pixelHeight)) return;
    display.setPixel(static_cast<int>(rx), static_cast<int>(ry), g.colors - 1);
    machine.touch();
}

Bytes timeOfDay(pc::Machine& machine) {
    const pc::DateTime t = machine.now();
    int seconds = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    seconds %= 24 * 60 * 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return Bytes(text, 8);
}

Real RandomGenerator::next() {
    state_ = 134775813u * state_ + 1u;
    return static_cast<Real>(state_ >> 1) / 2147483648.0L;
}

}  // namespace sorvek
