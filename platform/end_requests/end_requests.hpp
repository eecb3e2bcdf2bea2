// A request to end from outside (the end signals of end_signals.hpp), as both back ends
// take it: at the program's next key read, poll or clock wait, where the
// back end calls takeEndRequest(), the program unwinds (ProgramExit 128 + N),
// so that its files are closed and their buffered bytes written, and the
// back end's finish then dies of the signal (endIfRequested). A second
// request, or a program that gets to none of those calls within a second,
// ends at once. A signal found ignored (nohup) stays ignored.
#pragma once
#include <csignal>

namespace pc {

// What a back end adds to it; each may be null, and each is called from a
// signal handler, so it must be async-signal-safe.
struct EndRequestHooks {
    // False when a request cannot wait now: it ends the program at once.
    bool (*mayWait)() = nullptr;
    // Wakes a wait in progress, so that the request is taken there.
    void (*wake)() = nullptr;
    // Puts back what must not be left behind when the program ends at once.
    void (*beforeEnd)() = nullptr;
};

// The handlers are in place from the first install to the last uninstall;
// the hooks are those of the first. Not for use from a signal handler.
void installEndRequests(const EndRequestHooks& hooks = {});
void uninstallEndRequests();

// The signal of the pending request, 0 while there is none: set once, by
// the handler, and never cleared.
const volatile std::sig_atomic_t& pendingEndRequest();

// Where the program may be ended by a pending request: throws ProgramExit.
void takeEndRequest();

// At the end of the program: when a request ended it, it dies of the
// signal now (the one-second alarm off first).
void endIfRequested();

}  // namespace pc
