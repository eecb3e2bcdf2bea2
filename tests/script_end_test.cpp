// Whole programs whose key script ends while they only poll the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "tests/program_run.hpp"

namespace {

using testing_support::lastScreen;

TEST(ScriptEnd, TheRandomCharacterSpinEndsLikeABlockingReadAtTheEnd) {
    testing_support::RunOptions options;
    options.directory = testing_support::makeTempDir();
    testing_support::writeFile(options.directory + "/plain.txt", "attack at dawn");
    // Encrypt with a keyfile, add three random characters, tap the key that
    // starts the spin, and nothing after it.
    options.keys = "eplain.txt{Enter}{Enter}key.bin{Enter}{Enter}{Enter}3{Enter}x";
    options.timeoutSeconds = 120;
    const auto run = testing_support::runProgram(SORVEK_PROGRAM, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "key script ended\n");
    EXPECT_NE(run.screens.find("   Tap keys randomly; (ESC) ends\n"), std::string::npos);
    // The last snapshot shows the characters the spin streamed across the
    // screen up to the end.
    const std::string screen = lastScreen(run.screens);
    int fullRows = 0;
    for (std::size_t at = screen.find('\n'); at != std::string::npos;) {
        const std::size_t end = screen.find('\n', at + 1);
        if (end == std::string::npos) break;
        fullRows += end - at - 1 == 80;
        at = end;
    }
    EXPECT_GE(fullRows, 20) << screen;
    EXPECT_EQ(testing_support::readFile(options.directory + "/plain.txt"), "attack at dawn");
    EXPECT_EQ(testing_support::readFile(options.directory + "/key.bin"), "");
}

}  // namespace
