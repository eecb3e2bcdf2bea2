// The terminal back end on a terminal of our own: a child process gets a new
// pseudo-terminal as its standard input and output and runs the machine on
// it, while the test types at the other end and reads what was drawn.
#include "platform/terminal/terminal_backend.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.hpp"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct PtyRun {
    std::string report;  // what the child's body reported
    std::string output;  // every byte it wrote to the terminal
    int status = -1;
    long peakKilobytes = 0;  // the child's largest resident size
};

// The terminal's side of the run, for the test to type and watch.
class TerminalEnd {
public:
    TerminalEnd(int master, std::string& output, std::mutex& lock)
        : master_(master), output_(output), lock_(lock) {}
    void type(const std::string& bytes) const {
        [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }
    // Waits up to five seconds for the bytes to appear in the output.
    bool waitFor(const std::string& bytes, milliseconds wait = milliseconds(5000)) const {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (output_.find(bytes) != std::string::npos) return true;
            }
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    // Every byte drawn so far.
    std::string output() const {
        std::lock_guard<std::mutex> hold(lock_);
        return output_;
    }
    void resize(int columns, int rows) const {
        struct winsize ws {};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }

private:
    int master_;
    std::string& output_;
    std::mutex& lock_;
};

using Body = std::function<std::string(Machine&)>;
using Typist = std::function<void(const TerminalEnd&)>;

// Runs body on a machine over a new terminal of that size, in a child
// process with these variables set; the typist works the terminal meanwhile.
PtyRun runOnTerminal(const std::map<std::string, std::string>& environment, int columns, int rows,
                     const Body& body, const Typist& typist) {
    PtyRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    const std::string slave = ::ptsname(master);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &ws);
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::close(reportPipe[0]);
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        ::ioctl(fd, TIOCSCTTY, 0);
        ::dup2(fd, STDIN_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        if (fd > STDOUT_FILENO) ::close(fd);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::string report;
        try {
            auto machine = Machine::fromEnvironment();
            report = body(*machine);
            machine->finish();
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        } catch (const ProgramExit& e) {
            report = "exit " + std::to_string(e.status);
        }
        [[maybe_unused]] ssize_t n = ::write(reportPipe[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(reportPipe[1]);
    std::mutex lock;
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;  // EIO once the child has gone
            std::lock_guard<std::mutex> hold(lock);
            run.output.append(buf, static_cast<std::size_t>(n));
        }
    });
    typist(TerminalEnd(master, run.output, lock));
    char buf[4096];
    for (ssize_t n; (n = ::read(reportPipe[0], buf, sizeof buf)) > 0;)
        run.report.append(buf, static_cast<std::size_t>(n));
    ::close(reportPipe[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    reader.join();
    ::close(master);
    return run;
}

const std::map<std::string, std::string> utf8Xterm = {
    {"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}, {"PCIO_KEYS", ""}};

// Puts a word on the screen and draws it, for the typist to wait for.
void show(Machine& m, const std::string& word) {
    for (std::size_t i = 0; i < word.size(); ++i)
        m.display().put(0, static_cast<int>(i), static_cast<std::uint8_t>(word[i]), 7);
    m.present();
}

int elapsedMs(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

TEST(TerminalBackend, WaitingForAKeyEndsAtATypedKeyOrWhenTheTimeIsUp) {
    const PtyRun run = runOnTerminal(
        utf8Xterm, 80, 25,
        [](Machine& m) {
            auto start = Clock::now();
            const bool none = m.waitForKey(80);
            const int waited = elapsedMs(start);
            show(m, "READY");
            start = Clock::now();
            const bool typed = m.waitForKey(10000);
            const bool early = elapsedMs(start) < 5000;
            const auto key = m.pollKey();
            return std::to_string(none) + " " + std::to_string(waited >= 80) + " " +
                   std::to_string(typed) + " " + std::to_string(early) + " " +
                   std::to_string(key ? key->ascii : 0);
        },
        [](const TerminalEnd& t) {
            ASSERT_TRUE(t.waitFor("READY"));
            t.type("k");
        });
    // No key: false after the time; a key: true at once, and it stays for the poll.
    EXPECT_EQ(run.report, "0 1 1 1 107");
}

TEST(TerminalBackend, APasteGoesToBlockingReadsOnlyAndTypedKeysWaitBehindIt) {
    const PtyRun run = runOnTerminal(
        utf8Xterm, 80, 25,
        [](Machine& m) {
            show(m, "READY");
            const KeyEvent first = m.readKey();  // waits for the paste to come
            std::string r = std::to_string(first.ascii);
            r += m.waitForKey(100) ? " waiting" : " none";
            r += m.keyWaiting() ? " waiting" : " none";
            r += " " + std::to_string(m.readKey().ascii);
            r += " " + std::to_string(m.readKey().ascii);  // the line end
            const auto typed = m.pollKey();
            r += " " + std::to_string(typed ? typed->ascii : 0);
            return r;
        },
        [](const TerminalEnd& t) {
            ASSERT_TRUE(t.waitFor("READY"));
            t.type("\x1b[200~xy\r\n\x1b[201~z");
        });
    EXPECT_EQ(run.report, "120 none none 121 13 122");
}

TEST(TerminalBackend, CharactersThatArriveTogetherAreAPasteToo) {
    const PtyRun run = runOnTerminal(
        utf8Xterm, 80, 25,
        [](Machine& m) {
            show(m, "READY");
            std::string r = std::to_string(m.readKey().ascii);
            r += m.keyWaiting() ? " waiting" : " none";
            for (int i = 0; i < 299; ++i) r += m.readKey().ascii == 'y' ? "" : " not y";
            r += " " + std::to_string(m.readKey().ascii);  // the line end
            show(m, "SHOWN");
            while (!m.waitForKey(100)) {}
            const auto typed = m.pollKey();
            r += " " + std::to_string(typed ? typed->ascii : 0);
            return r;
        },
        [](const TerminalEnd& t) {
            ASSERT_TRUE(t.waitFor("READY"));
            // Longer than one read of the back end.
            t.type("x" + std::string(299, 'y') + "\r");
            ASSERT_TRUE(t.waitFor("SHOWN"));
            t.type("z");
        });
    EXPECT_EQ(run.report, "120 none 13 122");
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Keys that are already there when the program reads one (a paste) are
// drawn at the frame rate, not once a key: a drawing that changes cells
// hides the cursor first, so the drawings can be counted. Whatever came
// last is on the terminal before the program waits again.
TEST(TerminalBackend, APasteIsDrawnAtTheFrameRateAndWholeBeforeTheNextWait) {
    constexpr int pasted = 3000;
    std::string text;
    for (int i = 0; i < pasted - 1; ++i) text += static_cast<char>('a' + i % 26);
    text += '!';  // drawn nowhere else
    std::size_t drawnBefore = 0;
    const PtyRun run = runOnTerminal(
        utf8Xterm, 80, 25,
        [&](Machine& m) {
            show(m, "READY");
            std::string r;
            for (int i = 0; i < pasted; ++i) {
                const KeyEvent k = m.readKey();
                if (k.ascii != static_cast<unsigned char>(text[static_cast<std::size_t>(i)]))
                    r += " key " + std::to_string(i) + " wrong";
                m.display().put(2 + i / 80 % 20, i % 80, k.ascii, 7);
            }
            m.readKey();
            return r.empty() ? "keys as pasted" : r;
        },
        [&](const TerminalEnd& t) {
            ASSERT_TRUE(t.waitFor("READY"));
            drawnBefore = t.output().size();
            t.type("\x1b[200~" + text + "\x1b[201~");
            ASSERT_TRUE(t.waitFor("!"));
            t.type("q");
        });
    EXPECT_EQ(run.report, "keys as pasted");
    const std::string drawn = run.output.substr(std::min(drawnBefore, run.output.size()));
    EXPECT_LT(occurrences(drawn, "\x1b[?25l"), pasted / 10u)
        << "drawings for " << pasted << " pasted keys";
}

TEST(TerminalBackend, TakingAndLeavingTheTerminal) {
    const PtyRun run = runOnTerminal(
        utf8Xterm, 80, 25,
        [](Machine& m) {
            show(m, "READY");
            return std::string("done");
        },
        [](const TerminalEnd&) {});
    EXPECT_EQ(run.report, "done");
    const std::string& out = run.output;
    // The title kept and set to the program's name, bracketed paste on.
    EXPECT_EQ(out.rfind("\x1b[22;0t\x1b]2;platform_tests\x07\x1b[?2004h", 0), 0u) << out;
    // On the way out: bracketed paste off, autowrap on, the cursor shape and
    // the title back.
    EXPECT_TRUE(out.ends_with("\x1b[?2004l\x1b[?7h\x1b[0 q\x1b[?25h\x1b[23;0t")) << out;
}

TEST(TerminalBackend, ASmallTerminalIsAskedToGrowFirst) {
    struct Case {
        bool grows;
        const char* what;
    };
    for (const Case c : {Case{true, "it grows"}, Case{false, "it does not"}}) {
        const PtyRun run = runOnTerminal(
            utf8Xterm, 100, 24,
            [](Machine& m) {
                show(m, "READY");
                return std::string();
            },
            [&](const TerminalEnd& t) {
                // Never narrower: 100 columns stay.
                ASSERT_TRUE(t.waitFor("\x1b[8;25;100t"));
                if (c.grows) t.resize(100, 25);
            });
        const bool message = run.output.find(
                                 "Please enlarge the terminal to at least 80 x 25 "
                                 "(now 100 x 24)") != std::string::npos;
        EXPECT_EQ(message, !c.grows) << c.what << ": " << run.output;
    }
}

TEST(TerminalBackend, ALatinOneLocaleDrawsAndReadsLatinOne) {
    // The locale is most likely not installed: its name decides.
    const PtyRun run = runOnTerminal(
        {{"TERM", "xterm"}, {"LC_ALL", "fr_FR.ISO-8859-1"}, {"PCIO_KEYS", ""}}, 80, 25,
        [](Machine& m) {
            m.display().put(1, 0, 130, 7);  // e acute
            m.display().put(1, 1, 201, 7);  // a box corner
            show(m, "READY");
            return std::to_string(m.readKey().ascii);
        },
        [](const TerminalEnd& t) {
            ASSERT_TRUE(t.waitFor("READY"));
            t.type("\xe9");
        });
    EXPECT_EQ(run.report, "130");
    EXPECT_NE(run.output.find("\xe9\x1b(0l\x1b(B"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("\x1b[?2004l\x1b(B\x1b[?7h\x1b[0 q\x1b[?25h\x1b[23;0t"));
}

// What the terminal answers to the questions at the start, and when.
struct Answering {
    const char* what;
    std::vector<std::string> answer;  // written one piece after another
    bool late;                        // only after the program has given up waiting
    const char* shows;                // a sequence the pixel screen is drawn with
};

TEST(TerminalBackend, TheTerminalIsAskedWhichImagesItTakesAndItsAnswersAreNoKeys) {
    const std::string sixel =
        "\x1b[?1;0;256S\x1b[?2;0;960;600S\x1b[6;24;12t\x1b[4;600;960t"
        "\x1b[?63;1;2;4;6;9;15;22c";
    const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c";
    const std::string braille = "\xe2\xa0";  // U+28xx in UTF-8
    // clang-format off
    const Answering cases[] = {
        {"sixel", {sixel}, false, "\x1bP9;1;0q"},
        {"kitty", {kitty}, false, "\x1b_Ga=T,i=1"},
        {"nothing", {}, false, braille.c_str()},
        {"too late", {sixel + kitty}, true, braille.c_str()},
        {"cut across reads",
         {"\x1b[?1;0;2", "56S\x1b", "[?2;0;960;600S\x1b[6;", "24;12t\x1b[?63;1;2;", "4;22c"},
         false,
         "\x1bP9;1;0q"},
        {"kitty cut across reads", {"\x1b_Gi=3", "1;OK\x1b", "\\\x1b[6;20;10t\x1b[?62;", "22c"},
         false, "\x1b_Ga=T,i=1"},
    };
    // clang-format on
    for (const Answering& c : cases) {
        const PtyRun run = runOnTerminal(
            {{"TERM", "xterm"}, {"TMUX", ""}, {"LC_ALL", "C.UTF-8"}, {"PCIO_KEYS", ""}}, 80, 25,
            [](Machine& m) {
                m.setMode(1);
                m.display().setPixel(100, 100, 3);
                show(m, "READY");
                const KeyEvent first = m.readKey();
                const auto more = m.pollKey();
                return std::to_string(first.ascii) + (more ? " and more" : "");
            },
            [&](const TerminalEnd& t) {
                ASSERT_TRUE(t.waitFor("\x1b[16t\x1b[14t\x1b[c"));
                if (!c.late) {
                    for (const std::string& piece : c.answer) {
                        t.type(piece);
                        std::this_thread::sleep_for(milliseconds(15));
                    }
                }
                ASSERT_TRUE(t.waitFor("READY"));
                if (c.late) t.type(c.answer[0]);
                t.type("k");
            });
        // The first key is the one typed; nothing of an answer came as a key.
        EXPECT_EQ(run.report, "107") << c.what;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.what << ": " << run.output;
        for (const char* other : {"\x1bP9;1;0q", "\x1b_Ga=T,i=1"}) {
            if (std::string(other) != c.shows) {
                EXPECT_EQ(run.output.find(other), std::string::npos) << c.what;
            }
        }
        // Nothing of the answers was shown.
        for (const char* part : {"63;1", "31;OK", "24;12t", "20;10t"})
            EXPECT_EQ(run.output.find(part), std::string::npos) << c.what << ": " << part;
    }
}

// Reads what the child wrote to a pipe given as its standard error.
std::string drain(int fd) {
    std::string s;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return s;
}

TEST(TerminalBackend, CellSizesNoTerminalHasGiveBrailleWithANoteAndCostNoMemory) {
    const std::string sixel = "\x1b[?1;0;256S\x1b[?63;1;2;4;6;9;15;22c";
    struct Case {
        const char* cells;  // the answer to the question for a cell's size
        bool images;
    };
    for (const Case c :
         {Case{"0;0", false}, Case{"1;1", true}, Case{"24;12", true}, Case{"400;400", false},
          Case{"99999;99999", false}, Case{"2147483647;2147483647", false}}) {
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const PtyRun run = runOnTerminal(
            {{"TERM", "xterm"}, {"TMUX", ""}, {"LC_ALL", "C.UTF-8"}, {"PCIO_KEYS", ""}}, 80, 25,
            [&](Machine& m) {
                ::dup2(err[1], STDERR_FILENO);
                m.setMode(2);
                for (int x = 0; x < 640; x += 3) m.display().setPixel(x, x % 200, 1);
                show(m, "READY");
                m.setMode(1);
                m.display().setPixel(10, 10, 2);
                show(m, "AGAIN");
                m.finish();  // the note comes after the end
                return std::string("done");
            },
            [&](const TerminalEnd& t) {
                ASSERT_TRUE(t.waitFor("\x1b[c"));
                t.type("\x1b[6;" + std::string(c.cells) + "t" + sixel);
            });
        ::close(err[1]);
        const std::string note = drain(err[0]);
        EXPECT_EQ(run.report, "done") << c.cells;
        EXPECT_EQ(run.status, 0) << c.cells;
        const bool sixelSent = run.output.find("\x1bP9;1;0q") != std::string::npos;
        const bool braille = run.output.find("\xe2\xa0") != std::string::npos;
        EXPECT_EQ(sixelSent, c.images) << c.cells;
        EXPECT_EQ(braille, !c.images) << c.cells;
        if (c.images) {
            EXPECT_EQ(note, "") << c.cells;
        } else {
            EXPECT_NE(note.find("pixel screens shown in braille: the terminal reported cells of"),
                      std::string::npos)
                << c.cells << ": " << note;
        }
        // A small program: a few megabytes, however large the cells it was told.
        EXPECT_LT(run.peakKilobytes, 64 * 1024) << c.cells;
    }
}

TEST(TerminalBackend, TheKittyQueryOnlyOnceTheTerminalHasSaidItIsNoMultiplexer) {
    const std::string kittyQuery = "\x1b_Gi=31";
    struct Case {
        const char* what;
        std::string answer;  // to the first questions
        bool asked;          // the kitty query came after it
    };
    const Case cases[] = {
        {"a terminal without sixel", "\x1bP>|foot(1.13)\x1b\\\x1b[>1;11300;0c\x1b[?62;22c", true},
        {"tmux with TMUX unset", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2;4c", false},
        {"tmux by its kind", "\x1b[>84;0;0c\x1b[?1;2;4c", false},
        {"screen", "\x1b[>83;40700;0c\x1b[?1;2c", false},
        {"sixel: no need", "\x1b[>41;379;0c\x1b[6;20;10t\x1b[?63;4c", false},
        {"no answer", "", false},
    };
    for (const Case& c : cases) {
        const PtyRun run = runOnTerminal(
            {{"TERM", "xterm-256color"}, {"TMUX", ""}, {"LC_ALL", "C.UTF-8"}, {"PCIO_KEYS", ""}},
            80, 25,
            [](Machine& m) {
                show(m, "READY");
                return std::string("done");
            },
            [&](const TerminalEnd& t) {
                ASSERT_TRUE(t.waitFor("\x1b[c")) << c.what;
                std::this_thread::sleep_for(milliseconds(20));
                // Nothing but the safe questions before the answers.
                EXPECT_FALSE(t.waitFor(kittyQuery, milliseconds(0))) << c.what;
                t.type(c.answer);
                ASSERT_TRUE(t.waitFor("READY")) << c.what;
            });
        EXPECT_EQ(run.report, "done") << c.what;
        const auto first = run.output.find("\x1b[>0q\x1b[>c");
        EXPECT_LT(first, run.output.find("\x1b[c")) << c.what;
        EXPECT_EQ(run.output.find(kittyQuery) != std::string::npos, c.asked)
            << c.what << ": " << run.output;
    }
}

TEST(TerminalBackend, TheImageGoesOnAStopAndComesBackOnTheContinue) {
    struct Case {
        const char* style;
        const char* image;    // how the image is sent
        const char* removal;  // what takes it away
    };
    for (const Case c :
         {Case{"sixel", "\x1bP9;1;0q", "\x1b[?2004l\x1b[?80l"},
          Case{"kitty", "\x1b_Ga=T,i=1", "\x1b_Ga=d,d=I,i=1,q=2\x1b\\\x1b[0m\x1b[H\x1b[2J"}}) {
        const PtyRun run = runOnTerminal(
            {{"TERM", "xterm"},
             {"TMUX", ""},
             {"LC_ALL", "C.UTF-8"},
             {"PCIO_KEYS", ""},
             {"PCIO_GRAPHICS", c.style}},
            80, 25,
            [](Machine& m) {
                // The note on the forced style is not this test's.
                ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
                m.setMode(1);
                m.display().setPixel(100, 100, 3);
                show(m, "READY");
                // Stopped from outside: in a session of its own the stop
                // itself is discarded, the terminal is given back and taken
                // again all the same.
                ::raise(SIGTSTP);
                show(m, "AGAIN");
                return std::string("done");
            },
            [](const TerminalEnd&) {});
        EXPECT_EQ(run.report, "done");
        const std::string& out = run.output;
        const auto first = out.find(c.image);
        ASSERT_NE(first, std::string::npos) << c.style;
        const auto removed = out.find(c.removal, first);
        ASSERT_NE(removed, std::string::npos) << c.style << ": " << out;
        // The terminal's clear, then the image again at the continue.
        EXPECT_NE(out.find("\x1b[2J", removed), std::string::npos) << c.style;
        EXPECT_NE(out.find(c.image, removed), std::string::npos) << c.style << ": " << out;
        // At the end the image is taken away again.
        EXPECT_NE(out.rfind(c.removal), removed) << c.style;
    }
}

TEST(TerminalBackend, AForcedImageStyleIsUsedWithANoteWhenTheTerminalDidNotReportIt) {
    for (const char* style : {"sixel", "kitty", "braille"}) {
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const PtyRun run = runOnTerminal(
            {{"TERM", "xterm"},
             {"TMUX", ""},
             {"LC_ALL", "C.UTF-8"},
             {"PCIO_KEYS", ""},
             {"PCIO_GRAPHICS", style}},
            80, 25,
            [&](Machine& m) {
                ::dup2(err[1], STDERR_FILENO);
                m.setMode(2);
                m.display().setPixel(100, 100, 1);
                show(m, "READY");
                m.finish();  // the note comes after the end
                return std::string("done");
            },
            [](const TerminalEnd&) {});
        ::close(err[1]);
        std::string note;
        char buf[512];
        for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
            note.append(buf, static_cast<std::size_t>(n));
        ::close(err[0]);
        EXPECT_EQ(run.report, "done");
        const std::string s = style;
        if (s == "braille") {
            EXPECT_EQ(note, "") << style;
            // Not asked: nothing is asked of the terminal.
            EXPECT_EQ(run.output.find("\x1b[c"), std::string::npos);
        } else {
            EXPECT_NE(note.find("PCIO_GRAPHICS=" + s + ": the terminal did not"), std::string::npos)
                << note;
            EXPECT_NE(run.output.find(s == "sixel" ? "\x1bP9;1;0q" : "\x1b_Ga=T,i=1"),
                      std::string::npos)
                << style;
        }
    }
}

TEST(TerminalBackend, UnfitTerminalsAreRefusedAtTheStart) {
    for (const char* term : {"dumb", ""}) {
        const PtyRun run = runOnTerminal(
            {{"TERM", term}, {"PCIO_KEYS", ""}}, 80, 25,
            [](Machine&) { return std::string("started"); }, [](const TerminalEnd&) {});
        EXPECT_NE(run.report.find("exception: "), std::string::npos) << term;
        EXPECT_NE(run.report.find("TERM"), std::string::npos) << run.report;
        EXPECT_EQ(run.output, "") << term;  // the terminal was not touched
    }
}

}  // namespace
}  // namespace pc
