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

#include "platform/model/display.hpp"
#include "platform/terminal/terminal_image.hpp"
#include "platform/terminal/terminal_render.hpp"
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

// The terminals: xterm in its VT340 mode (sixel) or its default one (no
// images), the same in its own font (6 x 13 pixels a cell, so that the
// screen is shown at 1:1 with its text rows on rows of other heights),
// mlterm (sixel) and kitty (its own images; software OpenGL).
enum class Kind { xterm, plainXterm, xtermFont, mlterm, kitty };

const char* kindName(Kind k) {
    switch (k) {
    case Kind::xterm: return "xterm";
    case Kind::plainXterm: return "xterm-plain";
    case Kind::xtermFont: return "xterm-font";
    case Kind::mlterm: return "mlterm";
    case Kind::kitty: return "kitty";
    }
    return "?";
}

const char* kindTool(Kind k) {
    return k == Kind::mlterm ? "mlterm" : k == Kind::kitty ? "kitty" : "xterm";
}

// The command that starts the terminal on the script, columns x rows cells
// at the top left.
std::string terminalCommand(Kind k, const std::string& script, int columns, int rows) {
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    switch (k) {
    case Kind::xtermFont:
        return "xterm -ti vt340 -geometry " + size + "+0+0 -bg '#203040' -fg '#c0c0c0' -e sh " +
               quote(script);
    case Kind::xterm:
    case Kind::plainXterm:
        return std::string("xterm ") + (k == Kind::xterm ? "-ti vt340 " : "") +
               "-fa 'DejaVu Sans Mono' -fs 14 -geometry " + size +
               "+0+0 -bg '#203040' -fg '#c0c0c0' -e sh " + quote(script);
    case Kind::mlterm:
        return "mlterm --sb=false --border=2 -w 16 -g " + size +
               "+0+0 --bg '#203040' --fg '#c0c0c0' -e sh " + quote(script);
    case Kind::kitty:
        return "env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=" +
               std::to_string(columns) + "c -o initial_window_height=" + std::to_string(rows) +
               "c -o remember_window_size=no -o window_padding_width=0 -o "
               "placement_strategy=top-left"
               " -o font_family='DejaVu Sans Mono' -o font_size=11 -o background='#203040' -o "
               "foreground='#c0c0c0' -o cursor_blink_interval=0 sh " +
               quote(script);
    }
    return "";
}

// One terminal window at the top left of the X server, 80 x 25 cells
// unless asked, running a program from a directory of its own; "exit status
// N" and a long sleep after it keep the window for a last look. The kernel's
// window size (columns, rows and pixels) is kept in winsize.txt first.
class Xterm {
public:
    Xterm(const XServer& x, const std::string& dir, const std::string& command, bool vt340 = true)
        : Xterm(x, dir, command, vt340 ? Kind::xterm : Kind::plainXterm) {}
    Xterm(const XServer& x, const std::string& dir, const std::string& command, Kind kind,
          int columns = 80, int rows = 25)
        : x_(x), dir_(dir), kind_(kind) {
        writeFile(dir_ + "/run.sh",
                  "export LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
                  "unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS TMUX\n"
                  "cd " +
                      quote(dir_) +
                      "\n"
                      "python3 -c 'import fcntl,struct,termios; print(*struct.unpack(\"4H\", "
                      "fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' > winsize.txt\n"
                      "sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
                      command +
                      " 2>stderr.txt\n"
                      "echo \"exit status $?\"\n"
                      "exec sleep 600\n");
        pid_ = trimmed(shell(x_.env() + terminalCommand(kind, dir_ + "/run.sh", columns, rows) +
                             " </dev/null >/dev/null 2>&1 & echo $!"));
        // Keys only once the program has the terminal in raw mode: typed
        // earlier, the switch would flush them.
        started_ = waitUntil(
            [&] {
                const std::string pid = trimmed(readFile(dir_ + "/pid.txt"));
                return !pid.empty() && shell("stty -a -F \"$(readlink /proc/" + pid +
                                             "/fd/0)\" 2>/dev/null | grep -c -- -icanon") == "1\n";
            },
            30);
        shell(x_.env() + "xdotool mousemove 300 200");
    }
    ~Xterm() {
        if (!pid_.empty()) ::kill(static_cast<pid_t>(std::stol(pid_)), SIGKILL);
    }
    bool started() const { return started_; }
    Kind kind() const { return kind_; }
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
    // The size of a cell, from the kernel's window size: the pixels of the
    // text area (xterm counts its border of 2 round it in) by the cells.
    std::pair<int, int> cellSize() const {
        std::istringstream in(readFile(dir_ + "/winsize.txt"));
        int rows = 0, columns = 0, width = 0, height = 0;
        in >> rows >> columns >> width >> height;
        if (columns <= 0 || rows <= 0) return {0, 0};
        return {width / columns, height / rows};
    }
    std::string stderrText() const { return readFile(dir_ + "/stderr.txt"); }

private:
    const XServer& x_;
    std::string dir_, pid_;
    Kind kind_;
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
// With strict = false only where the cells start: the offset that fits
// best (text rows drawn off the rows of their pixels are then no fault).
std::pair<int, int> expectPlotShown(const Picture& shot, const OwnImage& own,
                                    std::pair<int, int> cell, bool strict = true) {
    if (own.picture.width == 0) {
        ADD_FAILURE() << "no image of the screen: " << own.run;
        return {0, 0};
    }
    const Picture& p = own.picture;
    const int areaW = 80 * cell.first, areaH = 25 * cell.second;
    const int fx = areaW / p.width, fy = areaH / p.height;
    if (fx < 1 || fy < 1) {
        ADD_FAILURE() << "the image is scaled down: not compared";
        return {0, 0};
    }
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
    if (strict) {
        EXPECT_EQ(best, 0) << "pixels of the plot not as in the program's image, cells from "
                           << bestX << "," << bestY;
    }
    // Plotted points there are: the comparison compared something.
    long lit = 0;
    for (std::size_t k = 0; k < p.rgb.size(); k += 3)
        lit += p.rgb[k] != 0 || p.rgb[k + 1] != 0 || p.rgb[k + 2] != 0;
    EXPECT_GT(lit, 500);
    // Where the cells start.
    return {bestX, bestY};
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

namespace {

// The same in each terminal that shows images.
class RealTerminal : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "python3"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
        if (!have(kindTool(GetParam())))
            GTEST_SKIP() << kindTool(GetParam()) << " is not installed";
        server_ = std::make_unique<XServer>();
        if (!server_->started()) GTEST_SKIP() << "the X server did not start";
    }
    // The terminal on a directory holding the plaintext; skipped where it
    // cannot start on this machine.
    std::unique_ptr<Xterm> open(const std::string& dir, int columns = 80, int rows = 25) {
        auto t = std::make_unique<Xterm>(*server_, dir, quote(SORVEK_PROGRAM), GetParam(), columns,
                                         rows);
        if (!t->started()) {
            keep(t->screenshot(), std::string(kindName(GetParam())) + "-did-not-start");
            return nullptr;
        }
        return t;
    }
    std::string shotName(const std::string& what) const {
        return std::string(kindName(GetParam())) + "-" + what;
    }
    std::unique_ptr<XServer> server_;
};

// The last screen of the script back end's run of these answers (its key
// script ends after them), with its image if it is a pixel screen.
struct OwnScreen {
    testkit::Screen screen;
    Picture picture;
};

OwnScreen ownLastScreen(const testkit::SorvekAnswers& answers, const std::string& plain) {
    RunOptions o;
    o.keys = answers.script();
    const std::string dir = makeTempDir();
    writeFile(dir + "/plain.txt", plain);
    o.directory = dir;
    const auto r = runProcess(SORVEK_PROGRAM, o);
    OwnScreen own;
    const auto shots = snapshots(r.screens);
    if (!shots.empty()) {
        own.screen = shots.back();
        own.picture = readPpm(readFile(dir + "/.screens." + std::to_string(shots.size()) + ".ppm"));
    }
    std::filesystem::remove_all(dir);
    return own;
}

int screenMode(const testkit::Screen& screen) {
    int mode = -1;
    std::sscanf(screen.header().c_str(), "--- screen %d", &mode);
    return mode;
}

// Pixels in the cell (row, column) of the terminal: how many are not the
// colour wanted there (want(x, y), relative to the cell area's top left).
template <typename Want>
long wrongPixels(const Picture& shot, std::pair<int, int> cell, std::pair<int, int> origin, int row,
                 int column, const Want& want) {
    long wrong = 0;
    for (int dy = 0; dy < cell.second; ++dy)
        for (int dx = 0; dx < cell.first; ++dx) {
            const int x = origin.first + column * cell.first + dx,
                      y = origin.second + row * cell.second + dy;
            if (x >= shot.width || y >= shot.height ||
                !want(shot.at(x, y), column * cell.first + dx, row * cell.second + dy))
                ++wrong;
        }
    return wrong;
}

// The terminal shows the screen of the snapshot, cell for cell. A text
// screen: its blank cells all background (the black of the program's cells
// or the terminal's own), its glyphs drawn; the cursor's cell and the
// figures of the run time (another clock) left out. A pixel screen: the
// cells the back end lays the text into (composeImageText, as the terminal
// back end does for these cells) hold text, a blank of them black; every
// other cell is the image, point for point the program's own, black round
// it.
void expectScreenShown(const Picture& shot, const testkit::Screen& screen, const Picture& picture,
                       std::pair<int, int> cell, std::pair<int, int> origin,
                       const std::string& what) {
    ASSERT_GT(cell.first, 0) << what;
    ASSERT_GT(cell.second, 0) << what;
    const int mode = screenMode(screen);
    auto background = [](std::uint32_t p, int, int) { return p == 0 || p == xtermBackground; };
    long wrongBlanks = 0, emptyGlyphs = 0, wrongImage = 0;
    std::string where;
    auto note = [&](const std::string& kind, int r, int c) {
        if (where.size() < 400)
            where += " " + kind + std::to_string(r + 1) + "," + std::to_string(c + 1);
    };
    if (mode == 0) {
        int cursorRow = 0, cursorColumn = 0;
        std::sscanf(screen.cursor().c_str(), "%d,%d", &cursorRow, &cursorColumn);
        for (int r = 0; r < 25; ++r) {
            const bool clock = screen.row(r + 1).rfind("Run time:", 0) == 0;
            const auto glyphs = testkit::Screen::Glyphs(screen.cells(r + 1, 1, 80));
            for (int c = 0; c < 80; ++c) {
                if ((r + 1 == cursorRow && c + 1 == cursorColumn) || (clock && c >= 9)) continue;
                const std::string& g = glyphs[static_cast<std::size_t>(c)];
                const long ink = wrongPixels(shot, cell, origin, r, c, background);
                if ((g == " " || g == "\u00a0") && ink > 0) {
                    ++wrongBlanks;
                    note("blank ", r, c);
                } else if (g != " " && g != "\u00a0" && ink == 0) {
                    ++emptyGlyphs;
                    note("glyph ", r, c);
                }
            }
        }
    } else {
        ASSERT_GT(picture.width, 0) << what << ": no image of the screen";
        pc::Display display;
        ASSERT_TRUE(display.setMode(mode)) << what;
        const auto& g = display.geometry();
        ASSERT_EQ(picture.width, g.pixelWidth) << what;
        ASSERT_EQ(picture.height, g.pixelHeight) << what;
        for (int r = 0; r < g.rows; ++r) {
            const auto glyphs = testkit::Screen::Glyphs(screen.cells(r + 1, 1, g.columns));
            for (int c = 0; c < g.columns; ++c) {
                const std::string& glyph = glyphs[static_cast<std::size_t>(c)];
                // The text is ASCII; anything else stands in as a mark.
                const std::uint8_t ch =
                    glyph.size() == 1 ? static_cast<std::uint8_t>(glyph[0]) : std::uint8_t('#');
                display.put(r, c, ch, 7);
            }
        }
        const int rows = pc::frameRows(display, 25);
        const pc::ImageLayout layout = pc::layoutImage(g, cell.first, cell.second, 80, rows);
        ASSERT_GT(layout.scaleX, 0) << what << ": an image scaled down is not compared";
        ASSERT_GT(layout.scaleY, 0) << what << ": an image scaled down is not compared";
        pc::TermFrame frame(80, rows);
        pc::composeImageText(display, layout, frame);
        auto image = [&](std::uint32_t p, int x, int y) {
            x -= layout.left;
            y -= layout.top;
            if (x < 0 || y < 0 || x >= layout.shownWidth || y >= layout.shownHeight) return p == 0;
            const int sx = x / layout.scaleX, sy = y / layout.scaleY;
            // The image holds no text: the program's image draws it in
            // where the text is, on the terminal it is in cells of its own.
            const std::uint8_t ch = display.cell(sy / g.cellHeight, sx / g.cellWidth).ch;
            if (ch != ' ' && ch != 0) return p == 0;
            return near(p, picture.at(sx, sy));
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 80; ++c) {
                const char32_t ch = frame.at(r, c).ch;
                if (ch == pc::imageCell) {
                    const long wrong = wrongPixels(shot, cell, origin, r, c, image);
                    if (wrong > 0) note("image ", r, c);
                    wrongImage += wrong;
                    continue;
                }
                const long ink = wrongPixels(shot, cell, origin, r, c,
                                             [](std::uint32_t p, int, int) { return p == 0; });
                if (ch == U' ' && ink > 0) {
                    ++wrongBlanks;
                    note("blank ", r, c);
                } else if (ch != U' ' && ink == 0) {
                    ++emptyGlyphs;
                    note("glyph ", r, c);
                }
            }
    }
    EXPECT_EQ(wrongBlanks, 0) << what << ": blank cells with something in them";
    EXPECT_EQ(emptyGlyphs, 0) << what << ": characters not drawn";
    EXPECT_EQ(wrongImage, 0) << what << ": pixels not as in the program's image";
    if (wrongBlanks + emptyGlyphs + wrongImage > 0)
        ADD_FAILURE() << what << ", terminal cells (row,column):" << where << "\n" << screen;
}

std::string plotName(char display) { return std::string("plot-") + display; }

// The answers up to the key that ends the run's last screen: the key script
// ends there, with the snapshot of that screen.
testkit::SorvekAnswers upToRunAnswers(testkit::SorvekAnswers a) {
    a.endAfter(&testkit::SorvekAnswers::typed);
    return a;
}

// A short run of K and of T, then the screen after it and the questions:
// the plot is the program's own image, the report after it exactly its
// text, nothing left of the image.
TEST_P(RealTerminal, ShortRunsOfKAndTAreTheProgramsOwnImageAndTheReportIsItsText) {
    const std::string plain = plaintext(6000);
    for (const char display : {'K', 'T'}) {
        testkit::SorvekAnswers answers = plotting(display);
        answers.afterRun = "{Enter}";
        const OwnImage own = ownImage(answers, plain);
        testkit::SorvekAnswers toReport = answers;
        toReport.endAfter(&testkit::SorvekAnswers::afterRun);
        const OwnScreen plot = ownLastScreen(upToRunAnswers(answers), plain);
        const OwnScreen report = ownLastScreen(toReport, plain);
        ASSERT_NE(report.screen.text().find("Began encryption"), std::string::npos)
            << report.screen;

        const std::string dir = makeTempDir();
        writeFile(dir + "/plain.txt", plain);
        const auto term = open(dir);
        if (!term) GTEST_SKIP() << kindName(GetParam()) << " did not start on this X server";
        const pid_t pid = term->programPid();
        term->type(upToRun(answers));
        if (!waitUntil([&] { return runEnded(dir, pid); }, 60)) {
            keep(term->screenshot(), shotName(plotName(display) + "-unfinished"));
            FAIL() << "the run did not end, display " << display;
        }
        const Picture shot = term->settled();
        keep(shot, shotName(plotName(display)));
        const auto cell = term->cellSize();
        const auto origin = expectPlotShown(shot, own, cell, false);
        expectScreenShown(shot, plot.screen, plot.picture, cell, origin,
                          std::string("the plot of ") + display);

        term->type("{Enter}");
        const Picture after = term->settled();
        keep(after, shotName(plotName(display) + "-report"));
        expectScreenShown(after, report.screen, report.picture, cell, origin,
                          std::string("the report after ") + display);
        term->type("{Esc}{Esc}{Enter}");
        EXPECT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0; })) << display;
        std::filesystem::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminal,
                         ::testing::Values(Kind::xterm, Kind::xtermFont, Kind::mlterm, Kind::kitty),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(info.param == Kind::xterm       ? "Xterm"
                                                : info.param == Kind::xtermFont ? "XtermOwnFont"
                                                : info.param == Kind::mlterm    ? "Mlterm"
                                                                                : "Kitty");
                         });

}  // namespace
