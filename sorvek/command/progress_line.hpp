// The progress line of a long run on standard error: bytes done, share,
// rate and time left, drawn no more than ten times a second and only once
// the run has gone on for a second, then cleared.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace sorvek {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // `total`: the input's size, 0 when unknown. `write` takes each text for
    // the terminal; `now` gives the time.
    ProgressLine(std::int64_t total, std::function<void(const std::string&)> write,
                 std::function<Clock::time_point()> now = Clock::now);

    // `done` bytes of the input taken so far. The first call starts the
    // clock.
    void update(std::uint64_t done);
    // The line gone, if one was drawn.
    void clear();

    // "12.5 MiB of 28.5 MiB   44%  6.6 MiB/s  0:02 left": the line for
    // `done` bytes after `seconds`.
    static std::string text(std::uint64_t done, std::int64_t total, double seconds);

private:
    std::int64_t total_;
    std::function<void(const std::string&)> write_;
    std::function<Clock::time_point()> now_;
    bool started_ = false, drawn_ = false;
    Clock::time_point start_, last_;
};

}  // namespace sorvek
