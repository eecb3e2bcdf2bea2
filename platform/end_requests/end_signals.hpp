// The ends from outside (SIGINT, SIGTERM, SIGHUP, and SIGPIPE: a reader
// gone), and the files one removes before the signal takes its course, so
// that a run cut short leaves no half-written file behind. A handler found
// installed (the terminal's) still runs after ours; a signal that was
// ignored stays ignored.
#pragma once
#include <signal.h>

#include <array>
#include <string_view>

namespace pc {

// Every signal that ends a program from outside, for every handler of them.
inline constexpr std::array<int, 4> endSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The one rule for a handler of a signal that ends the program: a signal
// found ignored (nohup, a shell's trap '' ) stays ignored. Installs `ours`
// for `sig` otherwise, the action found in `found`; true when installed.
bool takeEndSignal(int sig, const struct sigaction& ours, struct sigaction& found);

// Holds the end signals back while it lives: what is done meanwhile is
// either done whole or not begun when one of them ends the program.
class EndSignalsHeld {
public:
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Registers a file to remove on an end signal and returns its slot; the
// handlers are in place while any file is registered. -1 when the path is
// too long or every slot is taken. Call it with the signals held, so that the
// file cannot be created and left before it is registered.
int RemoveOnEndSignal(std::string_view path);
// Forgets the slot; false when a signal has removed the file already. Call it
// with the signals held.
bool ForgetRemoval(int slot);

}  // namespace pc
