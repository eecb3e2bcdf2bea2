// Pixel screens as images in a real terminal: xterm in its VT340 mode (sixel
// graphics) on a virtual X server. sorvek runs displays K and T from typed
// keys; a screenshot of the plot, scaled down, must be the program's own
// image of that screen (the .ppm snapshot of the same answers on the script
// back end), point for point and colour for colour. After ESC and after
// SIGTERM nothing of the image may be left. Skipped where the X server,
// xterm, xdotool or ImageMagick is missing or the display cannot start.
// With PORT_SHOTS_DIR set, the screenshots are kept there as PNG.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using std::chrono::milliseconds;
using testkit::makeTempDir;
using testkit::quote;
using testkit::readFile;
using testkit::RunOptions;
using testkit::runProcess;
using testkit::shell;
using testkit::snapshots;
using testkit::writeFile;

bool have(const char* tool) {
    return !shell(std::string("command -v ") + tool + " 2>/dev/null").empty();
}

bool waitUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return done();
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// An RGB picture, from a binary PPM.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::size_t k = (static_cast<std::size_t>(y) * width + x) * 3;
        return static_cast<std::uint32_t>(rgb[k]) << 16 | rgb[k + 1] << 8 | rgb[k + 2];
    }
    bool operator==(const Picture&) const = default;
};

Picture readPpm(const std::string& bytes) {
    Picture p;
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return Picture{};
    in.get();
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    if (!in) return Picture{};
    return p;
}

// Colours as a terminal may round them (sixel colours are given in per cent).
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d < -4 || d > 4) return false;
    }
    return true;
}

// An X server of our own, on the display number it picks itself.
class XServer {
public:
    XServer() : dir_(makeTempDir()) {
        shell(
            "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>" +
            quote(dir_ + "/display") + " & echo $! > " + quote(dir_ + "/pid"));
        waitUntil([&] { return !trimmed(readFile(dir_ + "/display")).empty(); }, 10);
        display_ = trimmed(readFile(dir_ + "/display"));
    }
    ~XServer() {
        const std::string pid = trimmed(readFile(dir_ + "/pid"));
        if (!pid.empty()) ::kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
        std::filesystem::remove_all(dir_);
    }
    bool started() const { return !display_.empty(); }
    // The prefix that runs a command on this display.
    std::string env() const { return "DISPLAY=:" + display_ + " "; }

private:
    std::string dir_, display_;
};

constexpr std::uint32_t xtermBackground = 0x203040;

// One xterm at the top left of the X server, 80 x 25 cells, running a
// program from a directory of its own; "exit status N" and a long sleep
// after it keep the window for a last look.
class Xterm {
public:
    Xterm(const XServer& x, const std::string& dir, const std::string& command, bool vt340 = true)
        : x_(x), dir_(dir) {
        writeFile(dir_ + "/run.sh",
                  "export LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
                  "unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS TMUX\n"
                  "cd " +
                      quote(dir_) +
                      "\n"
                      "sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
                      command +
                      "\n"
                      "echo \"exit status $?\"\n"
                      "exec sleep 600\n");
        pid_ = trimmed(shell(x_.env() + "xterm " + (vt340 ? "-ti vt340 " : "") +
                             "-fa 'DejaVu Sans Mono' -fs 14 -geometry 80x25+0+0 -bg '#203040' "
                             "-fg '#c0c0c0' -e sh " +
                             quote(dir_ + "/run.sh") + " </dev/null >/dev/null 2>&1 & echo $!"));
        // Keys only once the program has the terminal in raw mode: typed
        // earlier, the switch would flush them.
        started_ = waitUntil(
            [&] {
                const std::string pid = trimmed(readFile(dir_ + "/pid.txt"));
                return !pid.empty() && shell("stty -a -F \"$(readlink /proc/" + pid +
                                             "/fd/0)\" 2>/dev/null | grep -c -- -icanon") == "1\n";
            },
            20);
        shell(x_.env() + "xdotool mousemove 400 300");
    }
    ~Xterm() {
        if (!pid_.empty()) ::kill(static_cast<pid_t>(std::stol(pid_)), SIGKILL);
    }
    bool started() const { return started_; }
    pid_t programPid() const {
        return static_cast<pid_t>(std::stol("0" + trimmed(readFile(dir_ + "/pid.txt"))));
    }

    // Types a key script ({Enter} and {Esc} items, other bytes as they are).
    void type(const std::string& script) const {
        std::string text;
        auto flush = [&] {
            if (!text.empty()) shell(x_.env() + "xdotool type --delay 40 -- " + quote(text));
            text.clear();
        };
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (script[i] == '{') {
                const std::size_t close = script.find('}', i);
                const std::string item = script.substr(i + 1, close - i - 1);
                flush();
                shell(x_.env() + "xdotool key --delay 40 " + (item == "Esc" ? "Escape" : "Return"));
                i = close;
            } else {
                text += script[i];
            }
        }
        flush();
        std::this_thread::sleep_for(milliseconds(100));
    }

    Picture screenshot() const {
        return readPpm(shell(x_.env() + "import -window root -depth 8 ppm:-"));
    }
    // A screenshot once the screen has stopped changing.
    Picture settled() const {
        Picture last = screenshot();
        for (int k = 0; k < 40; ++k) {
            std::this_thread::sleep_for(milliseconds(250));
            Picture now = screenshot();
            if (now == last) return now;
            last = std::move(now);
        }
        return last;
    }
    // The size of a cell: the window holds 80 x 25 and a border of 2 round them.
    std::pair<int, int> cellSize() const {
        const std::string id =
            trimmed(shell(x_.env() + "xdotool search --pid " + pid_ + " | head -1"));
        const std::string geometry = shell(x_.env() + "xdotool getwindowgeometry --shell " + id);
        int width = 0, height = 0;
        std::istringstream in(geometry);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
        }
        return {(width - 4) / 80, (height - 4) / 25};
    }

private:
    const XServer& x_;
    std::string dir_, pid_;
    bool started_ = false;
};

void keep(const Picture& p, const std::string& name) {
    const char* dir = std::getenv("PORT_SHOTS_DIR");
    if (!dir || !*dir || p.width == 0) return;
    std::string ppm = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    ppm.append(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
    const std::string tmp = std::string(dir) + "/" + name + ".ppm";
    writeFile(tmp, ppm);
    shell("convert " + quote(tmp) + " " + quote(std::string(dir) + "/" + name + ".png") +
          " && rm -f " + quote(tmp));
}

// A printable plaintext of lines of 63 characters.
std::string plaintext(int size) {
    std::string s;
    unsigned seed = 11;
    for (int i = 1; i <= size; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += i % 64 == 0 ? '\n' : static_cast<char>(32 + (seed >> 16) % 95);
    }
    return s;
}

class XtermRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xterm", "xdotool", "import", "convert"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
        server_ = std::make_unique<XServer>();
        if (!server_->started()) GTEST_SKIP() << "the X server did not start";
    }
    std::unique_ptr<XServer> server_;
};

// The answers of a job with a plotting display.
testkit::SorvekAnswers plotting(char display) {
    testkit::SorvekAnswers a;
    a.withDisplay(display);
    return a;
}

// The same up to the run: what follows it is typed later.
std::string upToRun(testkit::SorvekAnswers a) {
    a.afterRun.reset();
    a.overwriteInput.reset();
    a.rename.reset();
    a.overwriteKeyfile.reset();
    a.rerun.reset();
    return a.script();
}

// The program's own image of the plot and the text it left, from the
// script back end: the pixel screen at the key after the run (the title
// says so; the report comes on that screen later).
struct OwnImage {
    Picture picture;
    std::vector<std::string> textRows;  // of that screen
    std::vector<std::string> lastRows;  // of the last screen of all
    std::string run;                    // how the run ended, for a failure
};

OwnImage ownImage(const testkit::SorvekAnswers& answers, const std::string& plain) {
    RunOptions o;
    o.keys = answers.script();
    const std::string dir = makeTempDir();
    writeFile(dir + "/plain.txt", plain);
    o.directory = dir;
    const auto r = runProcess(SORVEK_PROGRAM, o);
    OwnImage own;
    const auto shots = snapshots(r.screens);
    for (std::size_t n = 0; n < shots.size(); ++n) {
        const std::string ppm = readFile(dir + "/.screens." + std::to_string(n + 1) + ".ppm");
        if (!ppm.empty() && own.picture.width == 0 &&
            shots[n].text().find("press a key") != std::string::npos) {
            own.picture = readPpm(ppm);
            own.textRows = shots[n].rows();
        }
    }
    if (!shots.empty()) own.lastRows = shots.back().rows();
    own.run = "status " + std::to_string(r.status) + ", " + std::to_string(shots.size()) +
              " screens: " + r.err;
    std::filesystem::remove_all(dir);
    return own;
}

bool blankRow(const std::vector<std::string>& rows, std::size_t r) {
    return r >= rows.size() || rows[r].find_first_not_of(' ') == std::string::npos;
}

// Compares the plot on the screen with the program's image: every point of
// every pixel row without text, scaled as the terminal shows it (whole
// factors, centred in the 80 x 25 cells), must be its point in its colour,
// each of its terminal pixels. The origin of the cells is found near the
// top left (the window's border).
void expectPlotShown(const Picture& shot, const OwnImage& own, std::pair<int, int> cell) {
    ASSERT_GT(own.picture.width, 0) << "no image of the screen: " << own.run;
    const Picture& p = own.picture;
    const int areaW = 80 * cell.first, areaH = 25 * cell.second;
    const int fx = areaW / p.width, fy = areaH / p.height;
    ASSERT_GE(fx, 1);
    ASSERT_GE(fy, 1);
    const int left = (areaW - p.width * fx) / 2, top = (areaH - p.height * fy) / 2;
    const int band = p.height / 25;  // pixel rows of a text row
    long best = -1;
    int bestX = 0, bestY = 0;
    for (int ox = 0; ox <= 6; ++ox)
        for (int oy = 0; oy <= 6; ++oy) {
            long wrong = 0;
            for (int y = 0; y < p.height; ++y) {
                if (!blankRow(own.textRows, static_cast<std::size_t>(y / band))) continue;
                for (int x = 0; x < p.width; ++x)
                    for (int dy = 0; dy < fy; ++dy)
                        for (int dx = 0; dx < fx; ++dx) {
                            const int sx = ox + left + x * fx + dx, sy = oy + top + y * fy + dy;
                            if (sx >= shot.width || sy >= shot.height ||
                                !near(shot.at(sx, sy), p.at(x, y)))
                                ++wrong;
                        }
            }
            if (best < 0 || wrong < best) {
                best = wrong;
                bestX = ox;
                bestY = oy;
            }
        }
    EXPECT_EQ(best, 0) << "pixels of the plot not as in the program's image, cells from " << bestX
                       << "," << bestY;
    // Plotted points there are: the comparison compared something.
    long lit = 0;
    for (std::size_t k = 0; k < p.rgb.size(); k += 3)
        lit += p.rgb[k] != 0 || p.rgb[k + 1] != 0 || p.rgb[k + 2] != 0;
    EXPECT_GT(lit, 500);
}

// Nothing of the image left: the terminal pixel rows of text rows that the
// last screen leaves blank are all one colour, that of an empty terminal
// (xterm's own background, or the black of the program's cells).
void expectNoImage(const Picture& shot, const std::vector<std::string>& textRows,
                   std::pair<int, int> cell, int fromRow) {
    long wrong = 0;
    for (int r = fromRow; r < 25; ++r) {
        if (!blankRow(textRows, static_cast<std::size_t>(r))) continue;
        for (int y = 3 + r * cell.second; y < 3 + (r + 1) * cell.second; ++y)
            for (int x = 3; x < 3 + 80 * cell.first; ++x) {
                const std::uint32_t c = shot.at(x, y);
                if (c != xtermBackground && c != 0) ++wrong;
            }
    }
    EXPECT_EQ(wrong, 0) << "pixels left of the image";
}

// The program has the ciphertext in place and no hidden file open: the run
// is over.
bool runEnded(const std::string& dir, pid_t pid) {
    if (readFile(dir + "/cipher.txt").empty()) return false;
    return shell("ls -l /proc/" + std::to_string(pid) + "/fd 2>/dev/null | grep -c '\\.part$'") ==
           "0\n";
}

TEST_F(XtermRun, DisplaysKAndTAreTheProgramsOwnImageAndNothingIsLeftAfterEscOrSigterm) {
    const std::string plain = plaintext(6000);
    struct Case {
        char display;
        bool sigterm;  // the end: SIGTERM at the last screen of the run, else ESC
    };
    for (const Case c : {Case{'K', false}, Case{'T', true}}) {
        testkit::SorvekAnswers answers = plotting(c.display);
        answers.afterRun = "{Esc}";
        answers.overwriteInput = "{Esc}";  // abandons the job: to the rerun question
        const OwnImage own = ownImage(answers, plain);
        keep(own.picture, std::string("own-") + c.display);

        const std::string dir = makeTempDir();
        writeFile(dir + "/plain.txt", plain);
        Xterm xterm(*server_, dir, quote(SORVEK_PROGRAM));
        ASSERT_TRUE(xterm.started());
        const pid_t pid = xterm.programPid();
        xterm.type(upToRun(answers));
        if (!waitUntil([&] { return runEnded(dir, pid); }, 60)) {
            keep(xterm.screenshot(), std::string("xterm-sixel-") + c.display + "-unfinished");
            FAIL() << "the run did not end, display " << c.display;
        }
        const Picture shot = xterm.settled();
        keep(shot, std::string("xterm-sixel-") + c.display);
        const auto cell = xterm.cellSize();
        expectPlotShown(shot, own, cell);

        if (c.sigterm) {
            ::kill(pid, SIGTERM);
            ASSERT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; })) << c.display;
            const Picture after = xterm.settled();
            keep(after, std::string("xterm-sixel-") + c.display + "-after-sigterm");
            // All clear below the shell's lines at the top.
            expectNoImage(after, {}, cell, 3);
        } else {
            xterm.type("{Esc}{Esc}{Enter}");
            ASSERT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; })) << c.display;
            const Picture after = xterm.settled();
            keep(after, std::string("xterm-sixel-") + c.display + "-after-esc");
            expectNoImage(after, own.lastRows, cell, 3);
        }
        std::filesystem::remove_all(dir);
    }
}

TEST_F(XtermRun, AnXtermWithoutSixelGetsBraille) {
    const std::string plain = plaintext(3000);
    const std::string dir = makeTempDir();
    writeFile(dir + "/plain.txt", plain);
    Xterm xterm(*server_, dir, quote(SORVEK_PROGRAM), false);
    ASSERT_TRUE(xterm.started());
    const pid_t pid = xterm.programPid();
    xterm.type(upToRun(plotting('K')));
    if (!waitUntil([&] { return runEnded(dir, pid); }, 60)) {
        keep(xterm.screenshot(), "xterm-braille-K-unfinished");
        FAIL() << "the run did not end";
    }
    const Picture shot = xterm.settled();
    keep(shot, "xterm-braille-K");
    // The plot is there, as dots in the cells' text colour.
    const auto cell = xterm.cellSize();
    long lit = 0;
    for (int y = 3; y < 3 + 12 * cell.second; ++y)
        for (int x = 3; x < 3 + 80 * cell.first; ++x) lit += shot.at(x, y) == 0xFFFFFF;
    EXPECT_GT(lit, 500);
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; }));
    std::filesystem::remove_all(dir);
}

}  // namespace
