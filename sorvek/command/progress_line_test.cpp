// The progress line: nothing in the first second, at most ten lines a
// second after it, each one replacing the last, and cleared at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorvek/command/progress_line.hpp"

namespace sorvek {
namespace {

using std::chrono::milliseconds;

struct Terminal {
    std::vector<std::string> written;
    ProgressLine::Clock::time_point now{};
};

TEST(ProgressLine, ShowsALongRunAtMostTenTimesASecondThenGoes) {
    Terminal t;
    ProgressLine line(
        8 * 1024 * 1024, [&](const std::string& text) { t.written.push_back(text); },
        [&] { return t.now; });
    // Every 10 ms for three seconds, a megabyte a second.
    for (int ms = 0; ms <= 3000; ms += 10) {
        t.now = ProgressLine::Clock::time_point{} + milliseconds(ms);
        line.update(static_cast<std::uint64_t>(ms) * 1024 * 1024 / 1000);
    }
    // From the first second on, one line each tenth of a second.
    ASSERT_EQ(t.written.size(), 21u);
    for (const std::string& text : t.written) {
        EXPECT_EQ(text.front(), '\r');
        EXPECT_EQ(text.substr(text.size() - 3), "\x1b[K");
    }
    EXPECT_EQ(t.written.front(), "\r1.0 MiB of 8.0 MiB   12%  1.0 MiB/s  0:07 left\x1b[K");
    EXPECT_EQ(t.written.back(), "\r3.0 MiB of 8.0 MiB   38%  1.0 MiB/s  0:05 left\x1b[K");
    line.clear();
    EXPECT_EQ(t.written.back(), "\r\x1b[K");
    // Cleared once.
    line.clear();
    EXPECT_EQ(t.written.size(), 22u);
}

TEST(ProgressLine, AShortRunShowsNothing) {
    Terminal t;
    ProgressLine line(
        1000, [&](const std::string& text) { t.written.push_back(text); }, [&] { return t.now; });
    for (int ms = 0; ms < 1000; ms += 50) {
        t.now = ProgressLine::Clock::time_point{} + milliseconds(ms);
        line.update(static_cast<std::uint64_t>(ms));
    }
    line.clear();
    EXPECT_TRUE(t.written.empty());
}

TEST(ProgressLine, WithoutASizeNoShareNorTimeLeft) {
    EXPECT_EQ(ProgressLine::text(512 * 1024, 0, 2), "512 KiB  256 KiB/s");
    EXPECT_EQ(ProgressLine::text(3 << 20, 3 << 20, 1), "3.0 MiB of 3.0 MiB  100%  3.0 MiB/s");
}

}  // namespace
}  // namespace sorvek
