// Print statements at fixed places (printAt, printGlyphsAt, printNumberAt,
// printGroupAt), which may wait to be drawn, against the same statements
// printed at once (setCursor, printText of each item, printLineEnd): over
// random runs of statements, other console work and points, whatever reads
// the display must find the same cells, pixels and cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/script/script_backend.hpp"
#include "sorvek/services/console.hpp"
#include "sorvek/services/screens.hpp"

namespace sorvek {
namespace {

Int16 i16(int v) { return Int16(static_cast<std::int16_t>(v)); }

struct Side {
    Side() : machine(pc::ScriptBackend::fromText("")), console(machine), screens(console) {}
    pc::Machine machine;
    Console console;
    Screens screens;
};

// Runs `body` on a side; the error number it raised, or 0.
template <class Body>
int errorOf(Body body) {
    try {
        body();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// What reads the display sees: every cell, every pixel, the cursor; and the
// console's own cursor.
std::string seen(const Side& side) {
    const pc::Display& d = side.machine.display();
    std::string s = "mode " + std::to_string(d.mode()) + " cursor " +
                    std::to_string(d.cursorRow()) + "," + std::to_string(d.cursorColumn()) +
                    " console " + std::to_string(side.console.cursorRow()) + "," +
                    std::to_string(side.console.cursorColumn()) +
                    (side.console.pendingWrap() ? " wrap" : "") + "\n";
    for (int r = 0; r < d.rows(); ++r) {
        for (int c = 0; c < d.columns(); ++c) {
            const pc::Cell cell = d.cell(r, c);
            s += static_cast<char>(cell.ch);
            s += static_cast<char>(cell.attr);
        }
        s += '\n';
    }
    if (d.graphics())
        for (int y = 0; y < d.geometry().pixelHeight; ++y)
            for (int x = 0; x < d.geometry().pixelWidth; ++x)
                s += static_cast<char>('0' + d.pixel(x, y));
    return s;
}

class Places {
public:
    explicit Places(unsigned seed) : random_(seed) {}

    // One random step on both sides: `placed` prints at fixed places,
    // `once` prints the same at once.
    void step() {
        const int what = below(100);
        if (what < 22) {
            const int row = placeRow(), column = placeColumn();
            std::vector<Bytes> items(1 + below(2));
            for (Bytes& item : items) item = text(below(5) == 0);
            both([&](Side& side, bool placed) {
                if (placed) {
                    if (items.size() == 1)
                        side.console.printAt(row, column, {items[0]});
                    else
                        side.console.printAt(row, column, {items[0], items[1]});
                } else {
                    printOnce(side, row, column, items);
                }
            });
        } else if (what < 40) {
            const int row = placeRow(), column = placeColumn();
            const Bytes glyphs = text(false);
            both([&](Side& side, bool placed) {
                if (placed)
                    side.console.printGlyphsAt(row, column, glyphs);
                else
                    printOnce(side, row, column, {glyphs});
            });
        } else if (what < 55) {
            const int row = placeRow(), column = placeColumn();
            const bool single = below(2) == 0;
            const Real value = number();
            both([&](Side& side, bool placed) {
                if (!placed)
                    printOnce(side, row, column,
                              {formatNumber(single ? Real(Single(value)) : value, 7)});
                else if (single)
                    side.console.printNumberAt(row, column, Single(value));
                else
                    side.console.printNumberAt(row, column, value, 7);
            });
        } else if (what < 72) {
            // A display's group: mostly at its own places, now and then
            // elsewhere.
            const int g = below(2);
            Groups& group = groups_[g];
            const bool moved = below(8) == 0;
            const int row = moved ? placeRow() : 21 - g, column = moved ? placeColumn() : 23;
            const PlacedText first{moved ? placeRow() : 3 + g, 1, text(false, 100)};
            const PlacedText second{moved ? placeRow() : 15 + g, moved ? placeColumn() : 1,
                                    text(false, 95)};
            const Single value = count_ += below(3) == 0 ? 0.5f : 1.0f;
            both([&](Side& side, bool placed) {
                if (placed) {
                    side.console.printGroupAt(group.placed, row, column, value,
                                              {first.row, first.column, first.glyphs},
                                              {second.row, second.column, second.glyphs});
                } else {
                    printOnce(side, row, column, {formatNumber(value, 7)});
                    printOnce(side, first.row, first.column, {first.glyphs});
                    printOnce(side, second.row, second.column, {second.glyphs});
                }
            });
        } else if (what < 78) {
            const Bytes t = text(below(3) == 0);
            both([&](Side& side, bool) { side.console.printText(t); });
        } else if (what < 83) {
            const int row = placeRow(), column = placeColumn();
            both([&](Side& side, bool) { side.console.setCursor(i16(row), i16(column)); });
        } else if (what < 86) {
            const int f = below(32), b = below(16);
            both([&](Side& side, bool) { side.console.setTextColors(i16(f), i16(b)); });
        } else if (what < 88) {
            both([&](Side& side, bool) { side.console.clearScreen(); });
        } else if (what < 90) {
            const int mode = below(3);
            both([&](Side& side, bool) { side.screens.selectScreen(i16(mode)); });
        } else if (what < 97) {
            std::vector<std::pair<int, int>> points(1 + below(5));
            for (auto& [x, y] : points) {
                x = below(700) - 20;
                y = below(220) - 10;
            }
            both([&](Side& side, bool placed) {
                if (placed) {
                    if (points.size() == 1)
                        side.screens.setPoints({points[0]});
                    else
                        side.screens.setPoints({points[0], points[1]});
                    for (std::size_t i = 2; i < points.size(); ++i)
                        side.screens.setPointsBeforePoll({points[i]});
                } else {
                    for (const auto& [x, y] : points) side.screens.setPoint(Real(x), Real(y));
                }
            });
        } else {
            const Bytes c(1, static_cast<char>(32 + below(95)));
            both([&](Side& side, bool placed) {
                if (placed)
                    side.console.printByte(static_cast<std::uint8_t>(c[0]), below(2) == 0);
                else
                    side.console.printText(c);
            });
        }
    }

    // Both sides as whatever reads the display sees them.
    void expectSame(int stepNumber) {
        ASSERT_EQ(seen(placedSide_), seen(onceSide_)) << "after step " << stepNumber;
    }

private:
    struct PlacedText {
        int row = 0, column = 0;
        Bytes glyphs;
    };
    struct Groups {
        Console::Group placed;
    };

    template <class Body>
    void both(Body body) {
        const int a = errorOf([&] { body(placedSide_, true); });
        const int b = errorOf([&] { body(onceSide_, false); });
        ASSERT_EQ(a, b);
    }

    static void printOnce(Side& side, int row, int column, const std::vector<Bytes>& items) {
        side.console.setCursor(i16(row), i16(column));
        for (const Bytes& item : items) side.console.printText(item);
        side.console.printLineEnd();
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Mostly on the screen, now and then off it.
    int placeRow() { return below(30) == 0 ? below(3) * 30 : 1 + below(25); }
    int placeColumn() { return below(30) == 0 ? below(3) * 90 : 1 + below(80); }
    // Glyphs, or now and then bytes that act on the console; mostly short,
    // now and then a line or more; the same length as the last text of
    // that length class often, as a display prints.
    Bytes text(bool acting, int longest = 0) {
        int length;
        if (longest != 0)
            length = below(6) == 0 ? below(longest + 1) : longest;
        else
            length = below(8) == 0 ? below(200) : below(12);
        Bytes t;
        for (int i = 0; i < length; ++i)
            t += static_cast<char>(acting && below(6) == 0 ? below(32) : 32 + below(95));
        return t;
    }
    Real number() {
        switch (below(7)) {
        case 0: return -Real(below(100000));
        case 1: return Real(below(1000)) / 8;
        case 2: return 1e7 * (1 + below(10));
        case 3: return 1e15 + below(3);
        // The counts single precision holds past 7 digits, in the exponent
        // form: rounded up or down, with and without zeros to drop.
        case 4: return Real(9999990 + below(6777300)) - (below(2) == 0 ? 0 : Real(below(50)));
        default: return count_ += 1;
        }
    }

    std::mt19937 random_;
    Side placedSide_, onceSide_;
    Groups groups_[2];
    Single count_ = 0;
};

TEST(ConsolePlaces, WaitingStatementsShowAsStatementsPrintedAtOnce) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Places places(seed);
        std::mt19937 looks(seed * 7919);
        for (int n = 1; n <= 400; ++n) {
            places.step();
            if (::testing::Test::HasFatalFailure()) return;
            // A look at the display now and then: in between, statements
            // pile up and wait.
            if (std::uniform_int_distribution<int>(0, 9)(looks) == 0) {
                places.expectSame(n);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
        places.expectSame(401);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(ConsolePlaces, TheCursorOfAWaitingStatementIsWhereReadingFindsIt) {
    pc::Machine machine(pc::ScriptBackend::fromText(""));
    Console console(machine);
    console.printGlyphsAt(3, 5, "abc");
    // The console's cursor moves at once; the display's when it is read.
    EXPECT_EQ(console.cursorRow(), 4);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(machine.display().cursorRow(), 3);
    EXPECT_EQ(machine.display().cursorColumn(), 0);
    EXPECT_EQ(machine.display().cell(2, 4).ch, 'a');
}

TEST(ConsolePlaces, AGroupPrintedAgainLeavesWhatEachStatementWould) {
    // At the display's places, and with a number that grows into the last
    // column, where the line end would move the cursor down a row; counts
    // that reach the exponent form, pass a run of zeros there, and reach
    // 2^24, where they stay.
    for (const auto& [column, start] : {std::pair<int, Single>{23, 0},
                                        {73, 99990},
                                        {23, 9999900},
                                        {23, 10009800},
                                        {23, 16777000},
                                        {67, 9999900}}) {
        Side placed, once;
        Console::Group group;
        Single count = start;
        for (int n = 0; n < 300; ++n) {
            count += 1;
            const Bytes a(40 + n / 50 % 2, static_cast<char>('A' + n % 26)),
                b(95, static_cast<char>('a' + n % 26));
            placed.console.printGroupAt(group, 21, column, count, {3, 1, a}, {15, 1, b});
            once.console.setCursor(i16(21), i16(column));
            once.console.printText(formatNumber(count, 7));
            once.console.printLineEnd();
            for (const auto& [row, glyphs] : {std::pair<int, const Bytes&>{3, a}, {15, b}}) {
                once.console.setCursor(i16(row), i16(1));
                once.console.printText(glyphs);
                once.console.printLineEnd();
            }
            if (n % 37 == 0 || n == 299 || (count >= 99999 && count <= 100002) ||
                (count >= 9999999 && count <= 10000002) || count >= 16777210) {
                ASSERT_EQ(seen(placed), seen(once)) << "column " << column << " after " << n;
            }
        }
    }
}

// Counts in the exponent form, each of its lengths (rounding can carry into
// a run of zeros), where the wrap check finds them just fitting or not, and
// where a longer one waits.
TEST(ConsolePlaces, TheExponentFormOfACountWaitsWithTheLengthItHasWhenDrawn) {
    for (const Single value : {10000000.0f, 10000004.0f, 10000005.0f, 10000095.0f, 10500000.0f,
                               12000000.0f, 12345678.0f, 16777216.0f}) {
        for (const int column : {23, 67, 68, 69, 70, 71, 72, 73, 74, 75}) {
            Side placed, once;
            for (const Single v : {16777215.0f, value}) {
                placed.console.printNumberAt(21, column, v);
                once.console.setCursor(i16(21), i16(column));
                once.console.printText(formatNumber(v, 7));
                once.console.printLineEnd();
            }
            ASSERT_EQ(seen(placed), seen(once)) << formatNumber(value, 7) << " at " << column;
        }
    }
}

}  // namespace
}  // namespace sorvek
