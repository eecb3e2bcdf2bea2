// Whole programs whose key script ends while they only poll the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/answers.hpp"
#include "testkit/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using testkit::lastScreen;

TEST(ScriptEnd, TheRandomCharacterSpinEndsLikeABlockingReadAtTheEnd) {
    const testkit::TempDir dir;
    testkit::RunOptions options;
    options.directory = dir.path();
    testkit::writeFile(options.directory + "/plain.txt", "attack at dawn");
    // Encrypt with a keyfile, add three random characters, tap the key that
    // starts the spin, and nothing after it.
    testkit::SorvekAnswers answers;
    answers.withKeyfile("key.bin");
    answers.addRandom = "3{Enter}";
    answers.taps = "x";
    options.keys = answers.endAfter(&testkit::SorvekAnswers::taps).script();
    options.timeoutSeconds = 120;
    const auto run = testkit::runProcess(SORVEK_PROGRAM, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "key script ended\n");
    // The last snapshot shows the spin under its message: characters that
    // streamed across the screen until the end.
    const testkit::Screen screen = lastScreen(run.screens);
    const auto& rows = screen.rows();
    const auto tap = std::find(rows.begin(), rows.end(), "   Tap keys randomly; (ESC) ends");
    ASSERT_NE(tap, rows.end()) << screen.text();
    ASSERT_NE(tap + 1, rows.end()) << screen.text();
    EXPECT_FALSE(tap[1].empty()) << screen.text();
    EXPECT_EQ(testkit::readFile(options.directory + "/plain.txt"), "attack at dawn");
    EXPECT_EQ(testkit::readFile(options.directory + "/key.bin"), "");
}

}  // namespace
