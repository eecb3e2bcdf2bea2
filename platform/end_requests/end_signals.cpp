/*
 * Deletes registered files when an end signal arrives, then hands the signal on to whatever action
 * was in place before. RemoveOnEndSignal fills a slot and installs the handlers with the first
 * one; ForgetRemoval frees it and puts the old actions back with the last. The handler and the
 * main program share the slot table, so callers change it under an EndSignalsHeld.
 */
#include "platform/end_requests/end_signals.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace pc {

namespace {

constexpr std::size_t removalSlots = 4;

// Shared with the handler: a slot's path is complete before it is marked in
// use, and the main program touches the slots only with the signals held.
enum : sig_atomic_t { slotFree, slotRegistered, slotRemoved };
struct Removal {
    char path[PATH_MAX];
    volatile sig_atomic_t state;  // removed: by a signal, not yet forgotten
};
Removal removals[removalSlots];
// Slots not free, including those whose file a signal has removed; the handlers are in place while
// it is above 0.
std::size_t registered = 0;

struct sigaction found[endSignals.size()];
bool installed[endSignals.size()] = {};

std::size_t IndexOf(int sig) {
    for (std::size_t i = 0; i < endSignals.size(); ++i)
        if (endSignals[i] == sig) return i;
    return 0;
}

// Async-signal-safe: unlink, sigaction and raise only.
extern "C" void OnEndSignal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    for (Removal& removal : removals)
        if (removal.state == slotRegistered) {
            ::unlink(removal.path);
            // Keeps the slot taken, so that a second signal does not unlink the path again and
            // ForgetRemoval can report the removal.
            removal.state = slotRemoved;
        }
    const struct sigaction& before = found[IndexOf(sig)];
    // The flag says which of the two handler fields is valid, so it is tested before either is
    // used.
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // Delivered with the default action as soon as this handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(sig, &fallback, nullptr);
        ::raise(sig);
    } else if (before.sa_handler != SIG_IGN) {
        // This handler may return, as onEndRequest does for a request that can wait; the program
        // then runs on with its files already removed.
        before.sa_handler(sig);
    }
    errno = saved;
}

void Install() {
    struct sigaction ours {};
    ours.sa_sigaction = OnEndSignal;
    ours.sa_flags = SA_SIGINFO;
    sigfillset(&ours.sa_mask);
    for (std::size_t i = 0; i < endSignals.size(); ++i)
        installed[i] = takeEndSignal(endSignals[i], ours, found[i]);
}

void Uninstall() {
    for (std::size_t i = 0; i < endSignals.size(); ++i)
        if (installed[i]) {
            ::sigaction(endSignals[i], &found[i], nullptr);
            installed[i] = false;
        }
}

}  // namespace

bool takeEndSignal(int sig, const struct sigaction& ours, struct sigaction& found) {
    // Only asks for the present action, so an ignored signal is never replaced, not even for a
    // moment.
    if (::sigaction(sig, nullptr, &found) != 0) return false;
    if (!(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN) return false;
    return ::sigaction(sig, &ours, nullptr) == 0;
}

EndSignalsHeld::EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : endSignals) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

// Restores the saved mask instead of unblocking, so an inner hold that ends leaves the signals
// held for the outer one. A signal that came meanwhile is delivered once it is unblocked.
EndSignalsHeld::~EndSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int RemoveOnEndSignal(std::string_view path) {
    // A path of exactly PATH_MAX bytes is refused too: the terminating zero needs the last place.
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t slot = 0; slot < removalSlots; ++slot) {
        Removal& removal = removals[slot];
        if (removal.state != slotFree) continue;
        std::memcpy(removal.path, path.data(), path.size());
        removal.path[path.size()] = '\0';
        if (registered++ == 0) Install();
        removal.state = slotRegistered;
        return static_cast<int>(slot);
    }
    return -1;
}

bool ForgetRemoval(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= removalSlots) return false;
    Removal& removal = removals[static_cast<std::size_t>(slot)];
    // Forgetting a slot twice stops here, so the count of registered slots is not lowered a second
    // time.
    if (removal.state == slotFree) return false;
    const bool stillThere = removal.state == slotRegistered;
    removal.state = slotFree;
    if (--registered == 0) Uninstall();
    return stillThere;
}

}  // namespace pc
