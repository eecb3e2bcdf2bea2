/*
 * Builds a one-line report of a run's progress and redraws it in place on a terminal. The first
 * update only starts the clock; later ones draw when enough time has passed, and clear erases the
 * line if one is showing. The wording comes from a function without state, so it can be tried
 * without a clock.
 */
#include "sorvek/command/progress_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace sorvek {

namespace {

std::string size(double bytes) {
    char text[32];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024 * 1024));
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::int64_t total, std::function<void(const std::string&)> write,
                           std::function<Clock::time_point()> now)
    : total_(total), write_(std::move(write)), now_(std::move(now)) {}

std::string ProgressLine::text(std::uint64_t done, std::int64_t total, double seconds) {
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    std::string line = size(double(done));
    char part[64];
    if (total > 0) {
        // Held at 100 in case more bytes are taken than the total said. 3 of 8 MiB is 37.5,
        // printed as 38%.
        const double share = std::min(100.0, 100.0 * double(done) / double(total));
        std::snprintf(part, sizeof part, " of %s  %3.0f%%", size(double(total)).c_str(), share);
        line += part;
    }
    line += "  " + size(rate) + "/s";
    if (total > 0 && rate > 0 && double(done) < double(total)) {
        // Uses the average rate since the start: 7 MiB left at 1 MiB/s gives 7 seconds, shown as
        // 0:07.
        const long left = std::lround((double(total) - double(done)) / rate);
        std::snprintf(part, sizeof part, "  %ld:%02ld left", left / 60, left % 60);
        line += part;
    }
    return line;
}

void ProgressLine::update(std::uint64_t done) {
    const Clock::time_point now = now_();
    if (!started_) {
        started_ = true;
        start_ = last_ = now;
        return;
    }
    // Long runs only, and no more than ten times a second.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    // Back to the start of the line, and the rest of the last one erased.
    write_("\r" + text(done, total_, std::chrono::duration<double>(now - start_).count()) +
           "\x1b[K");
    drawn_ = true;
}

void ProgressLine::clear() {
    if (drawn_) write_("\r\x1b[K");
    drawn_ = false;
}

}  // namespace sorvek
