/*
 * Checks what clearing, a normal end and an untrapped error leave behind on the screen, in files
 * and in the exit status. The tests drive the services, then read the results back from the
 * display's cells and from files on disk. Calls that end the program do so by throwing
 * pc::ProgramExit; exitOf catches it and returns it, so the machine and services can still be
 * inspected afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/script/script_backend.hpp"
#include "sorvek/services/services.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek {
namespace {

// The services on the headless back end, run in a fresh working directory.
class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() : machine(pc::ScriptBackend::fromText("")), services(machine) {}

    // r counts from 1 as the console does, while cells count from 0. On a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is "".
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < machine.display().columns(); ++c)
            s += static_cast<char>(machine.display().cell(r - 1, c).ch);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static std::string contents(const std::string& name) { return testkit::readFile(name); }
    // Runs f, which must end the program, and gives its exit.
    template <class F>
    static pc::ProgramExit exitOf(F f) {
        try {
            f();
        } catch (const pc::ProgramExit& e) {
            return e;
        }
        // ADD_FAILURE records the failure and carries on; FAIL would need a function returning
        // void. The caller then compares a default exit.
        ADD_FAILURE() << "the program did not end";
        return {};
    }

    // Members are built in this order and destroyed in reverse: the directory is entered before
    // the services exist and outlives them, and services needs machine already built.
    testkit::InTempDir here;
    pc::Machine machine;
    Services services;
};

TEST_F(Lifecycle, ClearAllFreesEveryFileNumberAndRestartsTheGenerator) {
    // Two draws are kept so that the sequence is compared, not just its first value.
    const Real first = services.random.next();
    const Real second = services.random.next();
    services.files.openFile(Int16(1), "A.TXT", FileMode::forOutput);
    services.files.openFile(Int16(3), "C.TXT", FileMode::forOutput);
    services.files.writeText(Int16(3), "kept");
    services.console.setCursor(Int16(5), Int16(5));
    services.console.printText("abc");

    clearAll(services);

    for (std::int16_t n = 1; n <= 3; ++n) EXPECT_FALSE(services.files.isOpen(Int16(n)));
    EXPECT_EQ(contents("C.TXT"), "kept");
    services.files.openFile(Int16(1), "A.TXT", FileMode::forOutput);  // no error 55
    EXPECT_EQ(services.random.next(), first);
    EXPECT_EQ(services.random.next(), second);
    // The screen and the cursor are left alone.
    EXPECT_EQ(row(5), "    abc");
    // "abc" from column 5 fills columns 5 to 7, which leaves the cursor at 8.
    EXPECT_EQ(services.console.cursorColumn(), 8);
}

TEST_F(Lifecycle, EndProgramRestoresTheStartupModeAndTheCursor) {
    services.files.openFile(Int16(3), "OUT.TXT", FileMode::forOutput);
    services.files.writeText(Int16(3), "last bytes");
    services.screens.selectScreen(Int16(1));
    // Fatal if it fails, since the later check for mode 0 would prove nothing without a real mode
    // change.
    ASSERT_EQ(machine.display().mode(), 1);
    machine.display().setCursorVisible(false);
    machine.display().setCursorShape(0, 7);
    services.console.printText("on the pixel screen");

    const pc::ProgramExit exit = exitOf([&] { endProgram(services, 0); });
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.message, "");
    EXPECT_EQ(machine.display().mode(), 0);
    EXPECT_EQ(row(1), "");
    EXPECT_TRUE(machine.display().cursorVisible());
    EXPECT_EQ(machine.display().cursorStart(), 6);
    EXPECT_EQ(machine.display().cursorEnd(), 7);
    EXPECT_FALSE(services.files.isOpen(Int16(3)));
    EXPECT_EQ(contents("OUT.TXT"), "last bytes");
}

TEST_F(Lifecycle, EndProgramOnTheStartupScreenLeavesTheTextWherePrintingStopped) {
    services.console.setCursor(Int16(7), Int16(1));
    services.console.printText("report");
    EXPECT_EQ(exitOf([&] { endProgram(services, 4); }).status, 4);
    EXPECT_EQ(row(7), "report");
    EXPECT_EQ(services.console.cursorRow(), 7);
    EXPECT_EQ(services.console.cursorColumn(), 7);
}

TEST_F(Lifecycle, TheUntrappedReportNamesTheErrorAndTheOperation) {
    struct Case {
        int number;
        std::optional<std::int32_t> counter;
        const char* text;
        int status;
    };
    // A number's sign position is blank or minus, hence "Error 53" but "Error-2". Statuses outside
    // 0 to 255 become 255, and 300 also loses its counter part.
    const Case cases[] = {
        {53, 1, "Error 53 at pgm-ctr: 1", 53},
        {53, std::nullopt, "Error 53", 53},
        {255, 70000, "Error 255 at pgm-ctr: 70000", 255},
        {300, 7, "Error 300", 255},
        {-2, -4, "Error-2 at pgm-ctr:-4", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new machine for each case, so no earlier report or colour can satisfy the checks.
        pc::Machine m(pc::ScriptBackend::fromText(""));
        Services s(m);
        // Printing stops in mid-row 3, so the report must move to the start of row 4, which is
        // cell row 3.
        s.console.setCursor(Int16(3), Int16(10));
        s.console.setTextColors(Int16(30), Int16(1));
        s.console.printText("busy");
        const pc::ProgramExit exit = exitOf([&] { reportUntrapped(s, c.number, c.counter); });
        EXPECT_EQ(exit.status, c.status);
        std::string report;
        for (int col = 0; col < 80; ++col) report += static_cast<char>(m.display().cell(3, col).ch);
        EXPECT_EQ(report.substr(0, report.find_last_not_of(' ') + 1), c.text);
        // The colours set above must not carry over into the report.
        EXPECT_EQ(m.display().cell(3, 0).attr, 7);
    }
}

TEST_F(Lifecycle, AnUntrappedReportOnAPixelScreenAppearsOnTheRestoredTextScreen) {
    services.screens.selectScreen(Int16(2));
    services.console.printText("graphics");
    const pc::ProgramExit exit = exitOf([&] { reportUntrapped(services, 5, 12); });
    EXPECT_EQ(exit.status, 5);
    EXPECT_EQ(machine.display().mode(), 0);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "Error 5 at pgm-ctr: 12");
}

}  // namespace
}  // namespace sorvek
