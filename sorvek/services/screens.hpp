// The screens: the text screen and the graphics screens of the plots, and
// their points.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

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
    // The same for a point whose coordinates are whole: nothing to round.
    void setPoint(int x, int y);
    // setPoint of each; the display is told of them once.
    void setPoints(std::initializer_list<std::pair<int, int>> points) { setEach(points); }
    template <std::size_t n>
    void setPoints(const std::array<std::pair<int, int>, n>& points) {
        setEach(points);
    }
    // The same without telling the back end of them, for a loop that polls
    // next: the poll draws the frame when one is due.
    template <class Points>
    void setPointsBeforePoll(const Points& points) {
        setEach(points, false);
    }
    void setPointsBeforePoll(std::initializer_list<std::pair<int, int>> points) {
        setEach(points, false);
    }
    // setPointsBeforePoll of points the caller knows to lie from (0, 0) to
    // (maxX, maxY): on a plane that holds that box, set without a check each.
    template <class Points>
    void setPointsWithinBeforePoll(const Points& points, int maxX, int maxY) {
        setEach(points, false, maxX, maxY);
    }
    int active() const;
    int startupMode() const { return startupMode_; }

private:
    template <class Points>
    [[gnu::always_inline]] void setEach(const Points& points, bool touch = true, int maxX = -1,
                                        int maxY = -1) {
        pc::Machine& machine = console_.machine();
        pc::Display& display = machine.display();
        if (!display.graphics()) return;
        const pc::ScreenGeometry& g = display.geometry();
        // Glyphs still to be drawn, printed before these points, would clear
        // a point in their cells: drawn first when a point falls on their rows.
        if (const std::uint32_t rows = console_.waitingRows()) {
            const int top = std::countr_zero(rows) * g.cellHeight,
                      bottom = (32 - std::countl_zero(rows)) * g.cellHeight;
            // Points known to lie above the first of those rows: none can.
            if (maxY < 0 || maxY >= top)
                for (const auto& [x, y] : points)
                    if (y >= top && y < bottom) {
                        console_.settle();
                        break;
                    }
        }
        if (maxX >= 0 && maxX < g.pixelWidth && maxY >= 0 && maxY < g.pixelHeight) {
            display.setPixelsOnPlane(points, g.colors - 1);
            if (touch) machine.touch();
            return;
        }
        if (display.setPixels(points, g.colors - 1) && touch) machine.touch();
    }

    Console& console_;
    int startupMode_;
};

}  // namespace sorvek
