// The stand-in for the PC: display adapter, keyboard buffer, speaker and
// clock, shown and fed by one back end. Knows nothing of either program.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/model/backend.hpp"
#include "platform/model/clock.hpp"
#include "platform/model/display.hpp"
#include "platform/model/keys.hpp"
#include "platform/model/program_exit.hpp"

namespace pc {

class Machine {
public:
    explicit Machine(std::unique_ptr<Backend> backend);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Chooses the back end from PCIO_KEYS / PCIO_SCREEN / PCIO_CLOCK /
    // PCIO_GRAPHICS. Throws StartupError with a clear message.
    static std::unique_ptr<Machine> fromEnvironment();

    Display& display() { return display_; }
    const Display& display() const { return display_; }
    Backend& backend() { return *backend_; }

    // Keyboard.
    KeyEvent readKey();                  // blocks
    std::optional<KeyEvent> pollKey() {  // never blocks; a program polls once a character
        if (nextPollQuiet()) {
            --quietPolls_;
            return std::nullopt;
        }
        return pollBackend();
    }
    // Whether the next poll is one the machine answers itself: it finds no
    // key and reaches no back end, so nothing can end the program there.
    bool nextPollQuiet() const { return quietPolls_ > 0 && !(endRequest_ && *endRequest_); }
    // The quiet polls to come, for a loop that answers them itself as
    // pollKey would (while no end from outside is pending, see
    // endRequestFlag) and gives back what is left before anything else
    // polls. Until then every poll here reaches the back end.
    long takeQuietPolls() {
        const long n = quietPolls_;
        quietPolls_ = 0;
        return n;
    }
    void giveBackQuietPolls(long n) { quietPolls_ = n; }
    // Set while an end from outside is pending; never null while quiet
    // polls are left.
    const volatile std::sig_atomic_t* endRequestFlag() const { return endRequest_; }
    bool keyWaiting();  // a poll that leaves the key queued
    // Waits up to that many milliseconds for a key a poll would get; true
    // when one is waiting (it stays queued), false when the time is up.
    bool waitForKey(int milliseconds);

    // Screen changes that a back end must hear of before they happen.
    void clearScreen(std::uint8_t attr);  // blanks, cursor home
    bool setMode(int mode);               // false if the adapter or back end lacks it
    // Call after drawing; draws at most about 60 times a second.
    void touch() { backend_->maybePresent(display_); }
    void present() { backend_->present(display_); }

    // The window title: a sign beside the screen (a wait for a key, say);
    // empty gives back the program's name.
    void setTitle(const std::string& title) { backend_->setTitle(title); }

    // Speaker: the standard tone (1193180 / 1492 Hz).
    void tone() { backend_->tone(); }

    // Clock.
    DateTime now() { return backend_->now(); }
    void waitTicks(int ticks);

    // Last drawing or snapshot, terminal restored. Runs once; the destructor
    // calls it too.
    void finish();

private:
    std::optional<KeyEvent> pollBackend();

    std::unique_ptr<Backend> backend_;
    Display display_;
    std::deque<KeyEvent> queued_;
    // Polls the back end has said will find nothing; 0 while a key is queued.
    long quietPolls_ = 0;
    const volatile std::sig_atomic_t* endRequest_ = nullptr;  // the back end's
    bool finished_ = false;
};

}  // namespace pc
