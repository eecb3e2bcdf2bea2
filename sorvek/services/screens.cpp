#include "sorvek/services/screens.hpp"

#include <cmath>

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
    const pc::Display& display = console_.machine().display();
    if (!display.graphics()) return;
    const pc::ScreenGeometry& g = display.geometry();
    // nearbyint rounds in the current mode: to nearest, ties to even.
    const Real rx = std::nearbyint(x), ry = std::nearbyint(y);
    if (!(rx >= 0 && rx < g.pixelWidth && ry >= 0 && ry < g.pixelHeight)) return;
    setPoint(static_cast<int>(rx), static_cast<int>(ry));
}

void Screens::setPoint(int x, int y) { setPoints({{x, y}}); }

}  // namespace sorvek
