/*
 * Turns an end signal into a request that the program takes at a point of its own choosing.
 * onEndRequest records the signal in pendingEnd and starts a one-second alarm; takeEndRequest then
 * unwinds by exception, and endIfRequested finally lets the signal kill the process. If the alarm
 * fires first, lateEnd ends the program through endAtOnce.
 */
#include "platform/end_requests/end_requests.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/end_requests/end_signals.hpp"
#include "platform/model/program_exit.hpp"

namespace pc {

namespace {

constexpr int endSignalCount = static_cast<int>(endSignals.size());
struct sigaction previousEnd[endSignalCount];
bool installedEnd[endSignalCount] = {};
struct sigaction previousAlarm;
int installs = 0;  // the handlers stay while any back end that installed them lives
EndRequestHooks hooks;
volatile std::sig_atomic_t pendingEnd = 0;

extern "C" void endAtOnce(int sig) {
    const int saved = errno;
    if (hooks.beforeEnd) hooks.beforeEnd();
    std::signal(sig, SIG_DFL);
    // Delivered, with the default action, as soon as this handler returns.
    std::raise(sig);
    errno = saved;
}

extern "C" void lateEnd(int) { endAtOnce(pendingEnd); }

extern "C" void onEndRequest(int sig) {
    // A second signal, or a hook that refuses to wait, skips the orderly way out.
    if (pendingEnd || (hooks.mayWait && !hooks.mayWait())) {
        endAtOnce(sig);
        return;
    }
    const int saved = errno;
    // Stored before the alarm is armed, because lateEnd reads the signal to raise from here.
    pendingEnd = sig;
    struct sigaction sa {};
    sa.sa_handler = lateEnd;
    sigfillset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, nullptr);
    ::alarm(1);
    if (hooks.wake) hooks.wake();
    errno = saved;
}

}  // namespace

void installEndRequests(const EndRequestHooks& with) {
    if (installs++ > 0) return;
    hooks = with;
    ::sigaction(SIGALRM, nullptr, &previousAlarm);
    struct sigaction sa {};
    sa.sa_handler = onEndRequest;
    // Holds back other signals while the handler runs, so the test and the setting of pendingEnd
    // cannot be interleaved by a second request.
    sigfillset(&sa.sa_mask);
    for (int i = 0; i < endSignalCount; ++i)
        installedEnd[i] = takeEndSignal(endSignals[i], sa, previousEnd[i]);
}

void uninstallEndRequests() {
    if (installs == 0 || --installs > 0) return;
    for (int i = 0; i < endSignalCount; ++i)
        if (installedEnd[i]) {
            ::sigaction(endSignals[i], &previousEnd[i], nullptr);
            installedEnd[i] = false;
        }
}

const volatile std::sig_atomic_t& pendingEndRequest() { return pendingEnd; }

void takeEndRequest() {
    // SIGINT is 2 on Linux, so it gives exit code 130, as shells report it.
    if (const int sig = pendingEnd) throw ProgramExit{128 + sig, ""};
}

void endIfRequested() {
    if (const int sig = pendingEnd) {
        ::alarm(0);
        ::sigaction(SIGALRM, &previousAlarm, nullptr);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

}  // namespace pc
