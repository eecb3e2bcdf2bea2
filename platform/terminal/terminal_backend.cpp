// The terminal back end: raw mode on the controlling terminal, the display
// drawn with xterm-compatible sequences, keys decoded from what the terminal
// sends. The terminal is put back as it was on every way out, signals
// included; for that the state the signal handlers need lives in plain
// globals below.
#include "platform/terminal/terminal_backend.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/end_requests/end_requests.hpp"
#include "platform/end_requests/end_signals.hpp"
#include "platform/model/program_exit.hpp"
#include "platform/model/charset.hpp"
#include "platform/terminal/terminal_image.hpp"
#include "platform/terminal/terminal_keys.hpp"
#include "platform/terminal/terminal_query.hpp"
#include "platform/terminal/terminal_render.hpp"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int inFd = STDIN_FILENO;
constexpr int outFd = STDOUT_FILENO;
constexpr int minColumns = 80, minRows = 25;
// How long the rest of an escape sequence may take before ESC counts alone.
constexpr milliseconds escapeWait{30};
// Polls read the terminal at most this often.
constexpr milliseconds pollInterval{4};
// Drawing at most about 60 times a second.
constexpr milliseconds frameInterval{16};
// After a poll that found nothing, the polls the machine answers itself: a
// run polls once a character, and so many characters take far less than a
// poll's interval, while the clock, the frame and the keyboard checks of
// every poll would cost the run about a half again.
constexpr long quietPollsAfterNone = 63;
// How long a terminal asked to grow to 80 x 25 may take to do it.
constexpr milliseconds growWait{300};
// How long the terminal may take to say what it can do; one that answers
// later gets braille (its answers are still kept from the keys).
constexpr milliseconds queryWait{200};

// The clock a poll reads: the same as Clock, kept by the system only at its
// ticks (a few milliseconds, finer than every interval above) and so read
// without the cost of a precise clock, once a character of a run.
Clock::time_point roughlyNow() {
#ifdef CLOCK_MONOTONIC_COARSE
    struct timespec ts;
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
#endif
    return Clock::now();
}

// ---- State shared with the signal handlers -------------------------------

struct termios savedTermios;
struct termios rawTermios;
volatile std::sig_atomic_t rawActive = 0;
volatile std::sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};
// Written as is by the signal path, so it is built before raw mode starts.
char restoreBytes[256];
std::size_t restoreLength = 0;
char enterBytes[256];
std::size_t enterLength = 0;
// The same when an image is on the terminal: the image taken away and the
// screen cleared.
char restoreImageBytes[320];
std::size_t restoreImageLength = 0;
volatile std::sig_atomic_t imageOnScreen = 0;

// The ends from outside (end_signals.hpp) are taken as requests
// (end_requests); these end the program at once.
constexpr int fatalSignals[] = {SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int fatalCount = sizeof fatalSignals / sizeof fatalSignals[0];
struct sigaction previousFatal[fatalCount];
bool installedFatal[fatalCount] = {};
struct sigaction previousWinch, previousTstp;
bool installedTstp = false;

void writeRaw(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(outFd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {outFd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;  // the terminal has gone; nothing more to do
        }
    }
}

void wake() {
    if (wakePipe[1] >= 0) {
        const char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    }
}

// Async-signal-safe: write() and tcsetattr() only.
void restoreNow() {
    if (!rawActive) return;
    rawActive = 0;
    if (imageOnScreen) {
        imageOnScreen = 0;
        writeRaw(restoreImageBytes, restoreImageLength);
    } else {
        writeRaw(restoreBytes, restoreLength);
    }
    ::tcsetattr(inFd, TCSAFLUSH, &savedTermios);
}

extern "C" void onFatalSignal(int sig) {
    const int saved = errno;
    restoreNow();
    std::signal(sig, SIG_DFL);
    // Delivered, with the default action, as soon as this handler returns.
    std::raise(sig);
    errno = saved;
}

// A request to end (SIGINT, SIGTERM, SIGHUP) is taken at the program's next
// key read, poll or clock wait: it unwinds from there, so that what the
// program holds unwritten (buffered file output) reaches the disk, and the
// back end's finish then raises the signal again. A program that does not
// get there within a second, or a second request, ends at once, the
// terminal restored first. A wait in poll() is woken through the self-pipe;
// without it the request cannot wait.
bool endRequestMayWait() { return wakePipe[1] >= 0; }

const EndRequestHooks terminalEndRequests{endRequestMayWait, wake, restoreNow};

extern "C" void onResize(int) {
    const int saved = errno;
    resized = 1;
    wake();
    errno = saved;
}

void installTstp();

// A stop from outside (Ctrl-Z is a key): the terminal back to the shell while
// stopped, raw again and redrawn when continued. The stop is raised here with
// the default action; it returns at once where the kernel discards it.
extern "C" void onStop(int) {
    const int saved = errno;
    const bool wasRaw = rawActive != 0;
    restoreNow();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);
    if (wasRaw) {
        ::tcsetattr(inFd, TCSAFLUSH, &rawTermios);
        writeRaw(enterBytes, enterLength);
        rawActive = 1;
        resized = 1;  // draw everything again
        wake();
    }
    installTstp();
    errno = saved;
}

void installTstp() {
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigfillset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
}

extern "C" void restoreAtExit() { restoreNow(); }

void copyBytes(char* into, std::size_t capacity, std::size_t& length, const std::string& s) {
    length = std::min(s.size(), capacity);
    std::memcpy(into, s.data(), length);
}

// ---- The back end ----------------------------------------------------------

class TerminalBackend final : public Backend {
public:
    explicit TerminalBackend(std::optional<GraphicsStyle> forced);
    ~TerminalBackend() override;

    void waitingForKey(const Display& display) override;
    KeyEvent readKey(const Display& display) override;
    std::optional<KeyEvent> pollKey(const Display& display) override;
    // None while a key waits decoded or half read, or a resize is to be drawn.
    long quietPolls() const override {
        return decoder_.holdsNothing() && !resized ? quietPollsAfterNone : 0;
    }
    const volatile std::sig_atomic_t* endRequestFlag() const override {
        return &pendingEndRequest();
    }
    void beforeClear(const Display& display) override { maybePresent(display); }
    void maybePresent(const Display& display) override;
    // The same with the clock as read just now.
    void maybePresent(const Display& display, Clock::time_point now);
    void present(const Display& display) override;
    void tone() override { writeRaw("\a", 1); }
    DateTime now() override;
    void waitTicks(const Display& display, int ticks) override;
    bool waitForKey(const Display& display, int milliseconds) override;
    void finish(const Display& display) override;
    void setTitle(const std::string& title) override;

private:
    void growIfSmall();
    // Asks the terminal what it can do and chooses how pixel screens are shown.
    void detectGraphics(std::optional<GraphicsStyle> forced);
    void readInput();
    // Whether a blocking read would get a key without waiting.
    bool keyHere();
    // Where no more bytes came in time, what waits for them counts as it is.
    void settleEscape();
    // The terminal's contents are unknown: everything is sent again.
    void invalidateTerminal();
    void presentImage(const Display& display);
    // Waits for terminal input or a wake-up, at most until the deadline;
    // takes what came in and lets a lone ESC count once its wait is over.
    void awaitInput(const Display& display, std::optional<Clock::time_point> deadline);
    void drainWakePipe();
    void checkResize(const Display& display);
    void measure();
    void showTooSmall();
    void write(const std::string& bytes) { writeRaw(bytes.data(), bytes.size()); }
    void uninstall();

    GraphicsStyle style_ = GraphicsStyle::braille;
    int cellWidth_ = 0, cellHeight_ = 0;    // pixels, for images
    int sixelWidth_ = 0, sixelHeight_ = 0;  // the largest sixel image; 0: no limit
    std::string graphicsNote_;              // for standard error after the end
    Charset charset_;
    TerminalRenderer renderer_;
    ImagePainter painter_{GraphicsStyle::sixel};
    ReplyFilter replies_;
    KeyDecoder decoder_;
    int columns_ = minColumns, rows_ = minRows;
    bool tooSmall_ = false;
    bool dirty_ = true;  // draw even if the display has not changed
    std::uint64_t drawnRevision_ = 0;
    Clock::time_point lastDraw_{};
    Clock::time_point lastRead_{};
    Clock::time_point lastByte_{};
    bool finished_ = false;
    std::string title_;  // set by the program; empty: its name
    std::string out_;
};

std::atomic<bool> backendActive{false};

bool linuxConsole() {
    const char* term = std::getenv("TERM");
    return term && std::strncmp(term, "linux", 5) == 0;
}

CursorControl cursorControlFromTerm() {
    return linuxConsole() ? CursorControl::linuxConsole : CursorControl::decscusr;
}

// The program's name for the window title: the last part of the name it was
// started by, in printable ASCII.
std::string programName() {
    std::string name;
#ifdef __GLIBC__
    if (program_invocation_short_name) name = program_invocation_short_name;
#endif
    if (name.empty()) {
        std::ifstream comm("/proc/self/comm");
        std::getline(comm, name);
    }
    std::string printable;
    for (char c : name)
        if (c >= 0x20 && c < 0x7f && printable.size() < 64) printable += c;
    return printable.empty() ? "pc" : printable;
}

// OSC 2: the window title, in printable ASCII. The Linux console has no
// title; it would show the sequence's text.
std::string titleSequence(const std::string& title) {
    if (linuxConsole()) return {};
    std::string printable;
    for (char c : title)
        if (c >= 0x20 && c < 0x7f && printable.size() < 128) printable += c;
    return "\x1b]2;" + printable + "\x07";
}

// Sent on taking the terminal (at the start and after a stop): the window
// title kept and set to the program's name, bracketed paste on, autowrap
// off, the screen cleared.
std::string enterSequence() {
    std::string s;
    if (!linuxConsole()) s += "\x1b[22;0t" + titleSequence(programName());
    return s + "\x1b[?2004h\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
}

// Sent on leaving it, after the last drawing: bracketed paste off, the
// ASCII character set, autowrap on, the user's cursor and the window title
// back.
std::string leaveSequence(const TerminalRenderer& renderer, Charset charset, GraphicsStyle style) {
    std::string s = "\x1b[?2004l";
    if (style == GraphicsStyle::sixel) s += "\x1b[?80l";
    if (charset != Charset::utf8) s += "\x1b(B";
    s += "\x1b[?7h" + renderer.cursorResetSequence() + "\x1b[?25h";
    if (!linuxConsole()) s += "\x1b[23;0t";
    return s;
}

// The strings the signal path writes, for the way pixel screens are shown.
void prepareRestore(const TerminalRenderer& renderer, Charset charset, GraphicsStyle style) {
    const std::string leave = leaveSequence(renderer, charset, style);
    copyBytes(restoreBytes, sizeof restoreBytes, restoreLength, "\x1b[0m\x1b[25;1H\r\n" + leave);
    std::string image;
    if (style == GraphicsStyle::kitty) image = ImagePainter(style).removal();
    copyBytes(restoreImageBytes, sizeof restoreImageBytes, restoreImageLength,
              image + "\x1b[0m\x1b[H\x1b[2J" + leave);
}

// The terminal must be able to place the cursor: TERM says which one it is.
void checkTerm() {
    const char* term = std::getenv("TERM");
    const char* advice =
        ": run it in a terminal such as xterm, or set PCIO_KEYS to run from a key script";
    if (!term || !*term) throw StartupError(std::string("TERM is not set") + advice);
    if (std::strcmp(term, "dumb") == 0)
        throw StartupError(std::string("a dumb terminal (TERM=dumb) cannot show the screen") +
                           advice);
}

TerminalBackend::TerminalBackend(std::optional<GraphicsStyle> forced)
    : charset_(localeCharset()), renderer_(cursorControlFromTerm(), charset_), decoder_(charset_) {
    if (!::isatty(inFd) || !::isatty(outFd))
        throw StartupError(
            "standard input and output must be a terminal (or set PCIO_KEYS to run from a "
            "key script)");
    checkTerm();
    if (backendActive.exchange(true)) throw StartupError("the terminal is already in use");
    if (::tcgetattr(inFd, &savedTermios) != 0) {
        backendActive = false;
        throw StartupError(std::string("cannot read the terminal settings: ") +
                           std::strerror(errno));
    }
    rawTermios = savedTermios;
    rawTermios.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawTermios.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawTermios.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    rawTermios.c_cflag |= CS8;
    // ISIG stays on: Ctrl-C interrupts as a terminal user expects (the
    // terminal is restored on the way out). Ctrl-Z is a key, not a stop.
    rawTermios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    rawTermios.c_cc[VSUSP] = _POSIX_VDISABLE;
    // Reads never block; waiting is done with poll().
    rawTermios.c_cc[VMIN] = 0;
    rawTermios.c_cc[VTIME] = 0;

    // The image style is known only once the terminal has answered: the
    // restore string is made again then.
    style_ = forced.value_or(GraphicsStyle::braille);
    prepareRestore(renderer_, charset_, style_);
    copyBytes(enterBytes, sizeof enterBytes, enterLength, enterSequence());

    if (::pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }

    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        std::atexit(restoreAtExit);
        atExitRegistered = true;
    }
    installEndRequests(terminalEndRequests);
    {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sigfillset(&sa.sa_mask);
        for (int i = 0; i < fatalCount; ++i)
            installedFatal[i] = takeEndSignal(fatalSignals[i], sa, previousFatal[i]);
    }
    struct sigaction sa {};
    sa.sa_handler = onResize;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGWINCH, &sa, &previousWinch);
    struct sigaction old {};
    ::sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) {
        previousTstp = old;
        installTstp();
        installedTstp = true;
    }

    if (::tcsetattr(inFd, TCSAFLUSH, &rawTermios) != 0) {
        const int e = errno;
        uninstall();
        backendActive = false;
        throw StartupError(std::string("cannot set up the terminal: ") + std::strerror(e));
    }
    rawActive = 1;
    writeRaw(enterBytes, enterLength);
    detectGraphics(forced);
    growIfSmall();
}

bool insideMultiplexer() {
    const char* tmux = std::getenv("TMUX");
    const char* term = std::getenv("TERM");
    return (tmux && *tmux) ||
           (term && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0));
}

void TerminalBackend::detectGraphics(std::optional<GraphicsStyle> forced) {
    measure();
    TerminalPlace place;
    place.multiplexer = insideMultiplexer();
    place.columns = columns_;
    place.rows = rows_;
    struct winsize ws {};
    if (::ioctl(outFd, TIOCGWINSZ, &ws) == 0) {
        place.pixelWidth = ws.ws_xpixel;
        place.pixelHeight = ws.ws_ypixel;
    }
    // Reads the answers until the primary device attributes have come
    // `rounds` times, or the time is up.
    auto awaitAnswers = [&](int rounds) {
        const auto deadline = Clock::now() + queryWait;
        while (replies_.answers().attributeAnswers < rounds) {
            const auto now = Clock::now();
            if (now >= deadline) return false;
            struct pollfd p = {inFd, POLLIN, 0};
            const int timeout =
                static_cast<int>(std::chrono::ceil<milliseconds>(deadline - now).count());
            const int n = ::poll(&p, 1, timeout);
            if (n < 0 && errno != EINTR) return false;
            if (n > 0) {
                if (!(p.revents & POLLIN)) return false;
                readInput();
            }
        }
        return true;
    };
    if (!forced || imageStyle(*forced)) {
        write(queryRequest());
        // The kitty query only once the terminal has said what it is, and
        // only where it may choose something: a multiplexer, whatever the
        // environment says, takes it for a title.
        const TerminalAnswers& a = replies_.answers();
        if (awaitAnswers(1) && !place.multiplexer && !a.multiplexer() && !a.kitty &&
            forced != GraphicsStyle::sixel &&
            (forced || chooseGraphics(forced, a, place).style != GraphicsStyle::sixel)) {
            write(kittyRequest());
            awaitAnswers(2);
        }
    }
    const GraphicsChoice choice = chooseGraphics(forced, replies_.answers(), place);
    style_ = choice.style;
    cellWidth_ = choice.cellWidth;
    cellHeight_ = choice.cellHeight;
    sixelWidth_ = replies_.answers().sixelWidth;
    sixelHeight_ = replies_.answers().sixelHeight;
    graphicsNote_ = choice.note;
    if (imageStyle(style_)) painter_ = ImagePainter(style_);
    prepareRestore(renderer_, charset_, style_);
}

// Terminals of 80 x 24 are common. xterm-like ones grow when asked; the
// message is for those that do not, or cannot.
void TerminalBackend::growIfSmall() {
    measure();
    if (!tooSmall_) return;
    write("\x1b[8;" + std::to_string(std::max(rows_, minRows)) + ";" +
          std::to_string(std::max(columns_, minColumns)) + "t");
    const auto deadline = Clock::now() + growWait;
    while (tooSmall_ && wakePipe[0] >= 0) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        struct pollfd p = {wakePipe[0], POLLIN, 0};
        const int timeout =
            static_cast<int>(std::chrono::ceil<milliseconds>(deadline - now).count());
        if (::poll(&p, 1, timeout) > 0 && resized) {
            resized = 0;
            drainWakePipe();
            measure();
        }
    }
    if (tooSmall_) showTooSmall();
}

TerminalBackend::~TerminalBackend() {
    if (!finished_) {
        restoreNow();
        uninstall();
    }
    backendActive = false;
}

void TerminalBackend::uninstall() {
    uninstallEndRequests();
    for (int i = 0; i < fatalCount; ++i)
        if (installedFatal[i]) {
            ::sigaction(fatalSignals[i], &previousFatal[i], nullptr);
            installedFatal[i] = false;
        }
    ::sigaction(SIGWINCH, &previousWinch, nullptr);
    if (installedTstp) {
        ::sigaction(SIGTSTP, &previousTstp, nullptr);
        installedTstp = false;
    }
    for (int& fd : wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TerminalBackend::measure() {
    struct winsize ws {};
    if (::ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    } else {
        columns_ = minColumns;
        rows_ = minRows;
    }
    tooSmall_ = columns_ < minColumns || rows_ < minRows;
}

void TerminalBackend::showTooSmall() {
    std::string message = "Please enlarge the terminal to at least " + std::to_string(minColumns) +
                          " x " + std::to_string(minRows) + " (now " + std::to_string(columns_) +
                          " x " + std::to_string(rows_) +
                          "): make its window larger or its font smaller";
    // Autowrap is off, so break the message into lines by words.
    std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    std::string line;
    int row = 1;
    std::size_t pos = 0;
    while (pos < message.size() && row <= rows_) {
        std::size_t end = message.find(' ', pos);
        if (end == std::string::npos) end = message.size();
        std::string word = message.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns_) {
            out += "\x1b[" + std::to_string(row++) + ";1H" + line;
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word.substr(0, static_cast<std::size_t>(columns_));
    }
    if (!line.empty() && row <= rows_) out += "\x1b[" + std::to_string(row) + ";1H" + line;
    write(out);
    invalidateTerminal();
}

void TerminalBackend::invalidateTerminal() {
    renderer_.invalidate();
    painter_.forget();
    imageOnScreen = 0;
}

void TerminalBackend::drainWakePipe() {
    char buf[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], buf, sizeof buf) > 0) {}
}

void TerminalBackend::checkResize(const Display& display) {
    if (!resized) return;
    resized = 0;
    drainWakePipe();
    measure();
    if (tooSmall_) {
        showTooSmall();
        return;
    }
    // Terminals rearrange their contents on a resize: start from a clean one.
    // (A stop and a continue come here too, after the program's name was
    // set again as the title.)
    write(painter_.removal() + "\x1b[?7l\x1b[0m\x1b[H\x1b[2J" +
          (title_.empty() ? "" : titleSequence(title_)));
    invalidateTerminal();
    if (imageStyle(style_)) {
        // A cell's size in pixels may have changed with the font.
        struct winsize ws {};
        if (::ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 &&
            ws.ws_col > 0 && ws.ws_row > 0 &&
            cellSizeInRange(ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row)) {
            cellWidth_ = ws.ws_xpixel / ws.ws_col;
            cellHeight_ = ws.ws_ypixel / ws.ws_row;
        }
    }
    dirty_ = true;
    present(display);
}

void TerminalBackend::present(const Display& display) {
    checkResize(display);
    if (tooSmall_) return;
    if (!dirty_ && display.revision() == drawnRevision_) return;
    out_.clear();
    if (imageStyle(style_) && display.graphics()) {
        presentImage(display);
    } else {
        if (painter_.shown()) {
            // The cells are all drawn again below; an image of its own
            // (kitty) must go first.
            out_ += painter_.removal();
            painter_.forget();
            imageOnScreen = 0;
        }
        const TermFrame frame = composeFrame(display, style_, rows_);
        renderer_.draw(frame, out_, columns_, rows_);
    }
    write(out_);
    drawnRevision_ = display.revision();
    dirty_ = false;
    lastDraw_ = Clock::now();
}

void TerminalBackend::presentImage(const Display& display) {
    const ImageLayout layout =
        layoutImage(display.geometry(), cellWidth_, cellHeight_, 80, frameRows(display, rows_),
                    style_ == GraphicsStyle::sixel ? sixelWidth_ : 0,
                    style_ == GraphicsStyle::sixel ? sixelHeight_ : 0);
    drawImageScreen(display, layout, painter_, renderer_, out_, columns_, rows_);
    if (painter_.shown()) imageOnScreen = 1;
}

void TerminalBackend::maybePresent(const Display& display) {
    if (resized) {
        present(display);
        return;
    }
    if (display.revision() == drawnRevision_ && !dirty_) return;
    if (roughlyNow() - lastDraw_ >= frameInterval) present(display);
}

void TerminalBackend::maybePresent(const Display& display, Clock::time_point now) {
    if (resized) {
        present(display);
        return;
    }
    if (display.revision() == drawnRevision_ && !dirty_) return;
    if (now - lastDraw_ >= frameInterval) present(display);
}

// Everything the terminal has sent, as one read: a paste longer than the
// buffer is still one paste.
void TerminalBackend::readInput() {
    char buf[256];
    std::string bytes;
    for (;;) {
        const ssize_t n = ::read(inFd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) == sizeof buf) continue;
        } else if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (bytes.empty()) return;
    lastByte_ = Clock::now();
    // The terminal's answers to our questions are no keys.
    const std::string keys = replies_.feed(bytes);
    if (!keys.empty()) decoder_.feedRead(keys);
}

// A poll sees typed keys only; the keys of a paste wait for a blocking read.
std::optional<KeyEvent> TerminalBackend::pollKey(const Display& display) {
    takeEndRequest();
    // One reading of the clock for the frame and the keyboard.
    const auto now = roughlyNow();
    maybePresent(display, now);
    if (!decoder_.holdsNothing())
        if (auto k = decoder_.nextTyped()) return k;
    if (now - lastRead_ < pollInterval) return std::nullopt;
    lastRead_ = now;
    readInput();
    settleEscape();
    return decoder_.nextTyped();
}

void TerminalBackend::awaitInput(const Display& display,
                                 std::optional<Clock::time_point> deadline) {
    auto limit = deadline;
    auto atLatest = [&](Clock::time_point t) {
        if (!limit || t < *limit) limit = t;
    };
    if (decoder_.incomplete() || replies_.holding()) atLatest(lastByte_ + escapeWait);
    // Output not drawn yet is drawn at the frame rate while we wait.
    if (!tooSmall_ && (dirty_ || display.revision() != drawnRevision_))
        atLatest(lastDraw_ + frameInterval);
    int timeout = -1;
    if (limit) {
        const auto left = *limit - Clock::now();
        timeout = left <= Clock::duration::zero()
                      ? 0
                      : static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
    }
    struct pollfd fds[2] = {{inFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int n = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR)
        throw ProgramExit{1, std::string("cannot read the keyboard: ") + std::strerror(errno)};
    if (n > 0) {
        if (wakePipe[0] >= 0 && (fds[1].revents & POLLIN)) drainWakePipe();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const auto before = lastByte_;
            readInput();
            if (lastByte_ == before && (fds[0].revents & (POLLHUP | POLLERR)))
                throw ProgramExit{1, "the terminal was closed"};
        }
    }
    settleEscape();
    maybePresent(display);
}

void TerminalBackend::settleEscape() {
    if (Clock::now() - lastByte_ < escapeWait) return;
    if (replies_.holding()) decoder_.feed(replies_.release());
    if (decoder_.incomplete()) decoder_.flush();
}

bool TerminalBackend::keyHere() {
    if (decoder_.keyReady()) return true;
    readInput();
    return decoder_.keyReady();
}

// A read that will not wait (the keys of a paste, keys typed ahead) draws at
// the frame rate only: a long paste is typed at the speed of the program,
// not of a drawing per key. The screen is whole before every wait.
void TerminalBackend::waitingForKey(const Display& display) {
    if (keyHere())
        maybePresent(display);
    else
        present(display);
}

KeyEvent TerminalBackend::readKey(const Display& display) {
    takeEndRequest();
    if (keyHere()) {
        maybePresent(display);
    } else {
        present(display);
        do {
            awaitInput(display, std::nullopt);
            takeEndRequest();
        } while (!decoder_.keyReady());
    }
    return *decoder_.next();
}

bool TerminalBackend::waitForKey(const Display& display, int milliseconds) {
    maybePresent(display);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        takeEndRequest();
        if (decoder_.typedKeyReady()) return true;
        if (Clock::now() >= deadline) {
            // What came in meanwhile counts, as for a poll.
            readInput();
            return decoder_.typedKeyReady();
        }
        awaitInput(display, deadline);
    }
}

void TerminalBackend::waitTicks(const Display& display, int ticks) {
    present(display);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(ticks / ticksPerSecond));
    for (;;) {
        takeEndRequest();
        const auto now = Clock::now();
        if (now >= deadline) return;
        const int timeout =
            static_cast<int>(std::chrono::ceil<milliseconds>(deadline - now).count());
        // Keys typed meanwhile stay in the terminal's queue; only a resize
        // wakes us early, to redraw.
        struct pollfd p = {wakePipe[0], POLLIN, 0};
        if (wakePipe[0] >= 0) {
            ::poll(&p, 1, timeout);
        } else {
            struct timespec ts = {timeout / 1000, (timeout % 1000) * 1000000L};
            ::nanosleep(&ts, nullptr);
        }
        checkResize(display);
    }
}

void TerminalBackend::setTitle(const std::string& title) {
    if (title == title_ || finished_) return;
    title_ = title;
    write(titleSequence(title.empty() ? programName() : title));
}

DateTime TerminalBackend::now() { return systemNow(); }

// The row below everything the program left on its text screen, or the
// cursor's row when nothing is below it.
int rowAfterContents(const Display& display) {
    int last = -1;
    for (int r = 0; r < display.rows(); ++r)
        for (int c = 0; c < display.columns(); ++c) {
            const Cell cell = display.cell(r, c);
            const bool blank =
                (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && (cell.attr & 0x70) == 0;
            if (!blank) last = r;
        }
    int row = display.cursorRow();
    if (last >= row) row = last + 1;
    return row;
}

void TerminalBackend::finish(const Display& display) {
    if (finished_) return;
    finished_ = true;
    if (rawActive) {
        checkResize(display);
        std::string out;
        int row = 0;
        if (display.graphics()) {
            // Back in text mode the screen would be blank.
            out = painter_.removal() + "\x1b[0m\x1b[H\x1b[2J";
        } else {
            dirty_ = true;
            if (tooSmall_) {
                write("\x1b[0m\x1b[H\x1b[2J");
                invalidateTerminal();
            }
            const TermFrame frame = composeFrame(display, style_, rows_);
            renderer_.draw(frame, out, columns_, rows_);
            row = rowAfterContents(display);
            out += "\x1b[0m";
        }
        const int lastRow = std::min(rows_, display.rows()) - 1;
        if (row > lastRow) {
            out += "\x1b[" + std::to_string(lastRow + 1) + ";1H\r\n";
        } else {
            out += "\x1b[" + std::to_string(row + 1) + ";1H";
        }
        out += leaveSequence(renderer_, charset_, style_);
        write(out);
        imageOnScreen = 0;
        rawActive = 0;
        ::tcsetattr(inFd, TCSAFLUSH, &savedTermios);
    }
    uninstall();
    if (!graphicsNote_.empty()) {
        const std::string note = graphicsNote_ + "\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, note.data(), note.size());
    }
    // The request that ended the program: it dies of the signal now.
    endIfRequested();
}

}  // namespace

std::optional<GraphicsStyle> parseGraphicsSetting(const std::string& value) {
    if (value.empty()) return std::nullopt;
    if (value == "braille") return GraphicsStyle::braille;
    if (value == "halfblock") return GraphicsStyle::halfblock;
    if (value == "sixel") return GraphicsStyle::sixel;
    if (value == "kitty") return GraphicsStyle::kitty;
    std::string shown;
    for (const char c : value.substr(0, 40)) shown += c >= 0x20 && c < 0x7f ? c : '?';
    throw StartupError("PCIO_GRAPHICS must be braille, halfblock, sixel or kitty, not \"" + shown +
                       "\"");
}

std::unique_ptr<Backend> makeTerminalBackend(std::optional<GraphicsStyle> forced) {
    return std::make_unique<TerminalBackend>(forced);
}

}  // namespace pc
