// Whole programs whose key script ends while they only poll the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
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
    const testing_support::Screen screen = lastScreen(run.screens);
    const auto fullRows = std::count_if(screen.rows().begin(), screen.rows().end(),
                                        [](const std::string& row) { return row.size() == 80; });
    EXPECT_GE(fullRows, 20) << screen.text();
    EXPECT_EQ(testing_support::readFile(options.directory + "/plain.txt"), "attack at dawn");
    EXPECT_EQ(testing_support::readFile(options.directory + "/key.bin"), "");
}

}  // namespace
