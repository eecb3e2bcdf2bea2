/*
 * Drives the screens through a scripted machine and checks pixels, cursor and error numbers after
 * each step. The fixture builds a machine, a console on it and the screens on that console, so an
 * effect of one layer can be read back from another. Further tests use a back end with fewer
 * modes, and read a screen back from its image file.
 */
#include "sorvek/services/screens.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/model/font.hpp"
#include "platform/script/script_backend.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace {

using sorvek::Bytes;
using sorvek::Int16;

// Returns -1 when the body raises nothing. Exceptions other than RuntimeError pass through and
// fail the test.
int errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const sorvek::RuntimeError& e) {
        return e.number();
    }
    return -1;
}

class ScreenTest : public ::testing::Test {
protected:
    // Counts every pixel that is not colour 0, so a point set in the wrong place shows up as well
    // as a missing one.
    int pixelsSet() const {
        const auto& d = machine_.display();
        int n = 0;
        for (int y = 0; y < d.geometry().pixelHeight; ++y)
            for (int x = 0; x < d.geometry().pixelWidth; ++x) n += d.pixel(x, y) != 0;
        return n;
    }

    // The order of these members matters: the console is built on the machine and the screens on
    // the console, and they are destroyed in reverse.
    pc::Machine machine_{pc::ScriptBackend::fromText("")};
    sorvek::Console console_{machine_};
    sorvek::Screens screens_{console_};
};

TEST_F(ScreenTest, PointsRoundTiesToEvenAndOutsideOnesAreIgnored) {
    screens_.selectScreen(1);
    struct Case {
        sorvek::Real x, y;
        int px, py;  // -1: nothing set
    } cases[] = {
        {319.5L, 10, -1, -1},                                             // rounds to 320: outside
        {318.5L, 10, 318, 10}, {-1, 5, -1, -1},        {-0.5L, 0, 0, 0},  // rounds to -0: inside
        {0.5L, 1.5L, 0, 2},    {2.5L, 199.4L, 2, 199}, {10, 199.5L, -1, -1},
        {1e30L, 5, -1, -1},    {5, -1e30L, -1, -1},
    };
    for (const auto& c : cases) {
        // Wipes the point of the case before, so that the count below covers this case alone.
        machine_.display().clear(7);
        screens_.setPoint(c.x, c.y);
        if (c.px < 0) {
            EXPECT_EQ(pixelsSet(), 0) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(pixelsSet(), 1) << c.x << "," << c.y;
            // Points are set in the highest colour, which is 3 on screen 1.
            EXPECT_EQ(machine_.display().pixel(c.px, c.py), 3) << c.x << "," << c.y;
        }
    }
}

TEST_F(ScreenTest, TheSameScreenAgainKeepsThePlotAnotherOneClearsAndResets) {
    EXPECT_EQ(screens_.startupMode(), 0);
    screens_.selectScreen(1);
    EXPECT_EQ(screens_.active(), 1);
    EXPECT_EQ(console_.width(), 40);
    // A point and some text are left on the screen, so that selecting screen 1 again has something
    // to lose.
    screens_.setPoint(100, 50);
    console_.printText("AB");
    screens_.selectScreen(1);
    EXPECT_EQ(machine_.display().pixel(100, 50), 3);
    // Two characters were printed from column 1, so column 3 shows that the cursor was not reset.
    EXPECT_EQ(console_.cursorColumn(), 3);

    // An attribute other than the default, so that the return to 7 after the switch can be seen.
    console_.setAttribute(0x1e);
    screens_.selectScreen(2);
    EXPECT_EQ(screens_.active(), 2);
    EXPECT_EQ(pixelsSet(), 0);
    EXPECT_EQ(machine_.display().cell(0, 0).ch, ' ');
    EXPECT_EQ(console_.width(), 80);
    EXPECT_EQ(console_.cursorRow(), 1);
    EXPECT_EQ(console_.cursorColumn(), 1);
    EXPECT_EQ(console_.attribute(), 7);
    // The last pixel of the 640 by 200 plane, which must count as inside.
    screens_.setPoint(639, 199);
    EXPECT_EQ(machine_.display().pixel(639, 199), 1);  // the highest colour of screen 2

    screens_.selectScreen(0);
    EXPECT_EQ(screens_.active(), 0);
    EXPECT_EQ(console_.width(), 80);
    screens_.setPoint(1, 1);  // no pixels on the text screen: nothing, no error
}

TEST_F(ScreenTest, AScreenThatDoesNotExistIsAnErrorAndChangesNothing) {
    // Gives the screen a mode, a point and a cursor position that each refused call must leave
    // alone; the error has to be raised before the console is reset.
    screens_.selectScreen(1);
    screens_.setPoint(100, 100);
    console_.printText("X");
    for (int bad : {3, 4, 5, 6, 13, -1, 32767}) {
        EXPECT_EQ(errorOf([&] { screens_.selectScreen(Int16(std::int16_t(bad))); }), 5) << bad;
        EXPECT_EQ(screens_.active(), 1);
        EXPECT_EQ(machine_.display().pixel(100, 100), 3);
        EXPECT_EQ(console_.cursorColumn(), 2);
    }
}

// A back end that can show only the text screen and screen 1.
class NarrowBackend : public pc::ScriptBackend {
public:
    NarrowBackend() : pc::ScriptBackend({}, {}) {}
    // Screen 2 exists, as the tests above select it, so here the refusal comes from the back end
    // and not from the mode number.
    bool canShow(int mode) const override { return mode <= 1; }
};

TEST(ScreenBackend, AScreenTheBackEndCannotShowIsAnError) {
    pc::Machine machine(std::make_unique<NarrowBackend>());
    sorvek::Console console(machine);
    sorvek::Screens screens(console);
    EXPECT_EQ(errorOf([&] { screens.selectScreen(2); }), 5);
    // The refused switch must leave the text screen active, and the switch to screen 1 must still
    // work afterwards.
    EXPECT_EQ(screens.active(), 0);
    screens.selectScreen(1);
    EXPECT_EQ(screens.active(), 1);
}

TEST(ScreenSnapshot, APixelScreenIsWrittenAsAnImageWithItsText) {
    const testkit::TempDir dir;
    const std::string file = dir.file("screen");
    {
        pc::ScriptOptions options;
        options.snapshotFile = file;
        auto backend = pc::ScriptBackend::fromText("", options);
        // The machine takes ownership of the back end, so this pointer is kept for the queries
        // below and is valid only as long as the machine lives.
        pc::ScriptBackend* script = backend.get();
        pc::Machine machine(std::move(backend));
        sorvek::Console console(machine);
        sorvek::Screens screens(console);
        screens.selectScreen(1);
        for (int i = 0; i < 100; ++i) screens.setPoint(100 + i, 150);
        screens.setPoint(319, 199);
        console.printText("Hi");
        // The image is read only after this call. Its name carries the snapshot count, so the last
        // one is opened.
        machine.finish();
        const std::string image = file + "." + std::to_string(script->snapshots()) + ".ppm";
        const std::string ppm = testkit::readFile(image);
        ASSERT_FALSE(ppm.empty()) << image;
        const std::string header = "P6\n320 200\n255\n";
        ASSERT_EQ(ppm.size(), header.size() + 320 * 200 * 3);
        EXPECT_EQ(ppm.substr(0, header.size()), header);
        auto lit = [&](int x, int y) {
            // Three bytes per pixel, row by row, after the header: (150, 150) starts 48150 * 3 =
            // 144450 bytes behind it.
            const std::size_t at = header.size() + std::size_t(y * 320 + x) * 3;
            return ppm[at] != 0 || ppm[at + 1] != 0 || ppm[at + 2] != 0;
        };
        EXPECT_TRUE(lit(150, 150));
        EXPECT_TRUE(lit(319, 199));
        // The line runs from x = 100 to 199 in row 150, so the pixel to its left and the one below
        // it must stay dark.
        EXPECT_FALSE(lit(99, 150));
        EXPECT_FALSE(lit(150, 151));
        // The text is drawn with the font in the cells of row 1.
        for (int ci = 0; ci < 2; ++ci) {
            // Each glyph row is one byte whose highest bit is the leftmost pixel. Dark pixels are
            // compared too, so stray ones inside the cells also fail.
            const auto& rows = pc::glyphRows(std::uint8_t("Hi"[ci]));
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx)
                    EXPECT_EQ(lit(ci * 8 + gx, gy), bool(rows[std::size_t(gy)] & (0x80 >> gx)))
                        << ci << " " << gx << "," << gy;
        }
        EXPECT_NE(script->snapshotLog().find("--- screen 1"), std::string::npos);
    }
}

}  // namespace
