// The terminal back end end to end: the built programs run in a tmux pane,
// keys typed with send-keys, the screen read back with capture-pane. Each run
// starts from a shell script in the pane that records the terminal settings
// before and after the program, so that the restoring can be checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testkit/answers.hpp"
#include "testkit/skipped_rows.hpp"
#include "tests/program_run.hpp"

namespace {

using testkit::makeTempDir;
using testkit::quote;
using testkit::readFile;
using testkit::RunOptions;
using testkit::runProcess;
using testkit::RunResult;
using testkit::shell;
using testkit::writeFile;

constexpr auto npos = std::string::npos;

bool haveTmux() { return shell("tmux -V 2>/dev/null").rfind("tmux", 0) == 0; }

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The Unicode characters of one line of UTF-8.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp =
                (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The lines of a screen joined by blanks, for text the terminal wrapped.
std::string flat(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// sorvek's terminal check: glyphs, colours, a line edit and key events.
const std::string terminalCheck = "export SORVEK_TERMINAL_CHECK=1\n";

// One tmux server of our own with one session (80 x 25 unless asked)
// running a program through a small shell script. The script gives the pane
// a title of its own first, and after the program reads one line (a paste
// test of the terminal left behind) into pasted.txt.
class Pane {
public:
    explicit Pane(const std::string& program, const std::string& environment = "", int rows = 25) {
        static int counter = 0;
        dir_ = makeTempDir();
        socket_ = "pcport-term-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const std::string script = dir_ + "/run.sh";
        writeFile(script,
                  "#!/bin/sh\n"
                  "export LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
                  "ulimit -S -c 0\n"
                  "unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS\n" +
                      environment + "cd " + quote(dir_) +
                      "\n"
                      "trap : INT\n"  // the shell outlives a Ctrl-C; the program does not
                      "printf '\\033]2;" +
                      shellTitle +
                      "\\007'\n"
                      "stty -g > before.txt\n"
                      "sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
                      quote(program) +
                      "\n"
                      "echo \"exit status $?\"\n"
                      "stty -g > after.txt\n"
                      "echo 'shell is back'\n"
                      "IFS= read -r line\n"
                      "printf '%s' \"$line\" > pasted.txt\n"
                      "exec sleep 600\n");
        tmux("new-session -d -x 80 -y " + std::to_string(rows) + " -s t " + quote("sh " + script));
    }
    ~Pane() {
        tmux("kill-server");
        shell("rm -rf " + quote(dir_));
    }

    std::string tmux(const std::string& args) const {
        return shell("env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + socket_ +
                     " " + args + " 2>/dev/null");
    }
    void keys(const std::string& args) const { tmux("send-keys -t t " + args); }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    std::string colours() const { return tmux("capture-pane -p -e -t t"); }
    std::string cursor() const {
        return trimmed(tmux("display -p -t t '#{cursor_x} #{cursor_y}'"));
    }
    bool cursorShown() const { return trimmed(tmux("display -p -t t '#{cursor_flag}'")) == "1"; }
    std::string title() const { return trimmed(tmux("display -p -t t '#{pane_title}'")); }
    std::string file(const std::string& name) const { return readFile(dir_ + "/" + name); }
    const std::string& dir() const { return dir_; }
    // Pastes the text as a terminal does, in brackets if the program asked.
    void paste(const std::string& text) const {
        tmux("set-buffer -b p " + quote(text));
        tmux("paste-buffer -p -d -b p -t t");
    }
    // The same as a terminal that does not bracket pastes: the text comes
    // as if typed, all at once.
    void pasteUnbracketed(const std::string& text) const {
        tmux("set-buffer -b p " + quote(text));
        tmux("paste-buffer -d -b p -t t");
    }

    // Waits up to ten seconds for the text to appear on the screen.
    bool waitFor(const std::string& text) const {
        return waitUntil([&] { return screen().find(text) != std::string::npos; });
    }
    bool waitUntil(const std::function<bool()>& done) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return done();
    }
    pid_t programPid() const {
        return static_cast<pid_t>(std::stol("0" + trimmed(file("pid.txt"))));
    }

    // After the program: the shell's lines are there, the terminal settings
    // are those from before it, the title is the shell's again and a paste
    // comes without brackets.
    void expectRestored(int status) const {
        ASSERT_TRUE(waitFor("shell is back")) << screen();
        EXPECT_NE(screen().find("exit status " + std::to_string(status)), std::string::npos)
            << screen();
        EXPECT_FALSE(file("before.txt").empty());
        EXPECT_EQ(file("after.txt"), file("before.txt"));
        EXPECT_TRUE(cursorShown()) << screen();
        EXPECT_EQ(title(), shellTitle);
        paste("after\n");
        EXPECT_TRUE(waitUntil([&] { return !file("pasted.txt").empty(); })) << screen();
        EXPECT_EQ(file("pasted.txt"), "after");
    }

    static constexpr const char* shellTitle = "the shell";

private:
    std::string dir_, socket_;
};

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

// The glyphs of code page 437, 16 to a row: 0 and 255 are blanks (255 a
// no-break space), 1 to 31 and 127 pictures.
const char* const codePage437[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"};

// One cell of a pane captured with its colours: the glyph and the SGR state
// it was written in (39 and 49 for the terminal's default colours).
struct ColouredCell {
    char32_t glyph = U' ';
    int foreground = 39, background = 49;
    bool blink = false;
};

// The cells of every row of `capture-pane -e`, whose SGR state runs on from
// row to row. Shift-out and shift-in of the line-drawing set are skipped.
std::vector<std::vector<ColouredCell>> colouredCells(const std::string& capture) {
    std::vector<std::vector<ColouredCell>> rows(1);
    ColouredCell state;
    for (std::size_t i = 0; i < capture.size();) {
        const auto c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < capture.size() &&
                   (std::isdigit(static_cast<unsigned char>(capture[end])) || capture[end] == ';'))
                ++end;
            if (end < capture.size() && capture[end] == 'm') {
                std::vector<int> params;
                std::istringstream in(capture.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(in, p, ';');)
                    params.push_back(p.empty() ? 0 : std::stoi(p));
                if (params.empty()) params.push_back(0);
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const int p = params[k];
                    if (p == 0) {
                        state = ColouredCell{};
                    } else if (p == 5) {
                        state.blink = true;
                    } else if (p == 25) {
                        state.blink = false;
                    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
                        state.foreground = p;
                    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
                        state.background = p;
                    } else if ((p == 38 || p == 48) && k + 1 < params.size()) {
                        // A colour we never send: remembered as unknown.
                        (p == 38 ? state.foreground : state.background) = -1;
                        k += params[k + 1] == 5 ? 2 : 4;
                    }
                }
            }
            i = end + 1;
        } else if (c == 0x0e || c == 0x0f) {
            ++i;
        } else {
            std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            n = std::min(n, capture.size() - i);
            ColouredCell cell = state;
            cell.glyph = decodeUtf8(capture.substr(i, n))[0];
            rows.back().push_back(cell);
            i += n;
        }
    }
    return rows;
}

// Where the check puts things: the glyph of byte 16 r + c at row 4 + r,
// column 5 + 2 c; the colour sample of foreground f on background b at row
// 4 + b, column 47 + 2 f, the blinking ones in row 12 (all counted from 1).
std::u32string glyphTableRow(int r) {
    const char hex[] = "0123456789ABCDEF";
    std::u32string row = decodeUtf8(std::string(1, hex[r]) + " \u2551");
    for (char32_t g : decodeUtf8(codePage437[r])) row += std::u32string(U" ") + g;
    return row + U" \u2551";
}

TEST_F(TerminalRun, GlyphsColoursAndCursorOfTheConsoleCheck) {
    Pane pane(SORVEK_PROGRAM, terminalCheck);
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    const std::string screen = pane.screen();
    const auto rows = lines(screen);
    ASSERT_GE(rows.size(), 21u) << screen;
    EXPECT_EQ(rows[0], " SORVEK M2.0 - console check") << screen;
    EXPECT_EQ(rows[1].rfind("    0 1 2 3 4 5 6 7 8 9 A B C D E F ", 0), 0u) << screen;
    std::string bar;
    for (int i = 0; i < 33; ++i) bar += "\u2550";
    EXPECT_EQ(rows[2], "  \u2554" + bar + "\u2557") << screen;
    EXPECT_EQ(rows[19], "  \u255A" + bar + "\u255D") << screen;
    // All 256 glyphs, the control codes of printing among them.
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE("glyph row " + std::to_string(r));
        const std::u32string expected = glyphTableRow(r);
        EXPECT_TRUE(decodeUtf8(rows[3 + static_cast<std::size_t>(r)]).rfind(expected, 0) == 0)
            << rows[3 + static_cast<std::size_t>(r)];
    }

    // Each of the 16 foregrounds on each of the 8 backgrounds, and blinking,
    // in the ANSI colour of its PC colour (tmux gives the colours back as
    // SGR sequences of its own).
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC black, blue, green, cyan, red, ...
    const auto cells = colouredCells(pane.colours());
    ASSERT_GE(cells.size(), 12u);
    for (int b = 0; b <= 8; ++b) {
        const bool blinking = b == 8;
        const auto& row = cells[3 + static_cast<std::size_t>(b)];
        ASSERT_GE(row.size(), 78u) << "row " << 4 + b;
        for (int f = 0; f < 16; ++f) {
            SCOPED_TRACE("foreground " + std::to_string(f) +
                         (blinking ? " blinking" : " background " + std::to_string(b)));
            for (int k = 0; k < 2; ++k) {  // the digit and the blank after it
                const ColouredCell& cell =
                    row[46 + 2 * static_cast<std::size_t>(f) + static_cast<std::size_t>(k)];
                EXPECT_EQ(cell.glyph, k == 0 ? U"0123456789ABCDEF"[f] : U' ');
                EXPECT_EQ(cell.foreground, (f < 8 ? 30 : 90) + ansi[f % 8]);
                EXPECT_EQ(cell.background, 40 + (blinking ? 0 : ansi[b]));
                EXPECT_EQ(cell.blink, blinking);
            }
        }
    }

    // The line editor's cursor right after the prompt, shown.
    EXPECT_TRUE(pane.waitUntil([&] { return pane.cursor() == "13 20"; }))
        << "cursor " << pane.cursor() << "\n"
        << pane.screen();
    EXPECT_TRUE(pane.cursorShown()) << pane.screen();
    pane.keys("C-c");
    pane.expectRestored(130);
}

TEST_F(TerminalRun, KeysArriveAsPcKeyEventsAndTheLastScreenStays) {
    Pane pane(SORVEK_PROGRAM, terminalCheck);
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    pane.keys("'h\xc3\xa9llo' Enter");  // e acute is byte 130 of code page 437
    ASSERT_TRUE(pane.waitFor("Press keys; ESC ends")) << pane.screen();
    EXPECT_NE(pane.screen().find("\nYou typed: h\u00e9llo\n"), npos) << pane.screen();
    pane.keys("a Left Home IC DC F9 C-Left BSpace");
    ASSERT_TRUE(pane.waitFor("(8,0)")) << pane.screen();
    const auto rows = lines(pane.screen());
    ASSERT_GE(rows.size(), 23u) << pane.screen();
    EXPECT_EQ(rows[22], "(97,0) (0,75) (0,71) (0,82) (0,83) (0,67) (0,115) (8,0)") << pane.screen();
    pane.keys("Escape");
    pane.expectRestored(0);
    // The program's last text screen stays above the shell's lines.
    const std::string after = pane.screen();
    const auto keys = after.find("(0,115) (8,0)");
    ASSERT_NE(keys, npos) << after;
    EXPECT_LT(keys, after.find("exit status 0")) << after;
    EXPECT_EQ(after.find("Error"), npos) << after;
}

TEST_F(TerminalRun, SignalsRestoreTheTerminal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGABRT, SIGSEGV}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        Pane pane(SORVEK_PROGRAM, terminalCheck);
        ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
        const pid_t pid = pane.programPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, sig), 0);
        pane.expectRestored(128 + sig);
    }
}

// The questions of a job that encrypts typed plaintext into cipher.txt with
// the resident keytext and the password "pw", answered up to the run.
void startTypedEncryption(const Pane& pane) {
    // clang-format off
    const std::pair<const char*, const char*> steps[] = {
        {"(E)ncrypt or (D)ecrypt?", "e"},   {"Plaintext file to encrypt?", "Enter"},
        {"(N)o resident keytext?", "Enter"}, {"Keyfile?", "Enter"},
        {"Ciphertext file?", "cipher.txt Enter"}, {"(N)o autokey?", "Enter"},
        {"(U)se pseudorandom generator?", "Enter"}, {"Security level 1?", "Enter"},
        {"Passwords?", "pw Enter"},          {"(R)edo?", "Enter"},
        {"(F)or fontstring only?", "Enter"}, {"(N)o fontstring?", "n"},
    };
    // clang-format on
    for (const auto& [prompt, keys] : steps) {
        ASSERT_TRUE(pane.waitFor(prompt)) << pane.screen();
        pane.keys(keys);
    }
    ASSERT_TRUE(pane.waitFor("Plaintext?  (ESC) ends")) << pane.screen();
}

// The same answers for decrypting cipher.txt into back.txt, as a key script.
const std::string decryptionKeys = [] {
    testkit::SorvekAnswers a = testkit::SorvekAnswers::decrypt("cipher.txt", "back.txt");
    a.noFontstring = "n";
    a.permutations.reset();
    return a.script();
}();

// Typed plaintext is enciphered beside cipher.txt while the program waits
// for the next key; an end from outside leaves the name as it was, nothing
// beside it, and the terminal restored.
TEST_F(TerminalRun, AnEndFromOutsideWhileWaitingLeavesNoPartialOutput) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        Pane pane(SORVEK_PROGRAM);
        ASSERT_NO_FATAL_FAILURE(startTypedEncryption(pane));
        // One key at a time, each echoed before the next.
        std::string typed;
        for (char c : std::string("hello")) {
            typed += c;
            pane.keys(std::string(1, c));
            ASSERT_TRUE(pane.waitUntil([&] {
                const auto rows = lines(pane.screen());
                return std::find(rows.begin(), rows.end(), typed) != rows.end();
            })) << pane.screen();
        }
        ASSERT_EQ(::kill(pane.programPid(), sig), 0);
        pane.expectRestored(128 + sig);
        for (const auto& entry : std::filesystem::directory_iterator(pane.dir()))
            EXPECT_EQ(entry.path().filename().string().find("cipher.txt"), std::string::npos)
                << entry.path();
    }
}

// The keys of a paste reach the blocking reads of the typed plaintext only:
// the poll after each character must not take any of them as a display key.
// A terminal that does not bracket pastes sends the text as if typed at
// once: those keys too reach the typed plaintext only.
TEST_F(TerminalRun, APastedPlaintextIsEncipheredWholeAndDecryptsByteForByte) {
    std::string longer;
    while (longer.size() < 100) longer += "Hello, world! Pack my box with five dozen liquor jugs. ";
    longer.resize(100);
    struct Row {
        const char* name;
        std::string text;
        bool bracketed;
    };
    for (const Row& row : {Row{"bracketed", "The quick brown fox jumps over the lazy dog", true},
                           Row{"unbracketed", longer, false}}) {
        SCOPED_TRACE(row.name);
        const std::string& text = row.text;
        Pane pane(SORVEK_PROGRAM);
        ASSERT_NO_FATAL_FAILURE(startTypedEncryption(pane));
        if (row.bracketed)
            pane.paste(text);
        else
            pane.pasteUnbracketed(text);
        ASSERT_TRUE(pane.waitFor(text.substr(text.size() / 80 * 80)))
            << pane.screen();  // its last row
        pane.keys("Escape");
        ASSERT_TRUE(pane.waitFor("(R)erun?")) << pane.screen();
        EXPECT_NE(pane.screen().find(" " + std::to_string(text.size()) + " plaintext chrs"), npos)
            << pane.screen();
        pane.keys("Enter");
        pane.expectRestored(0);
        EXPECT_EQ(pane.file("cipher.txt").size(), text.size());

        RunOptions decrypt;
        decrypt.directory = pane.dir();
        decrypt.keys = decryptionKeys;
        const RunResult back = runProcess(SORVEK_PROGRAM, decrypt);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(pane.file("back.txt"), text);
    }
}

// A pasted document is typed as its keys are: the terminal is drawn at the
// frame rate meanwhile, and the screen it is left with is the one the same
// keys leave on the script back end; the ciphertext decrypts back to the
// document's code page 437 bytes, every line end as ENTER makes it.
TEST_F(TerminalRun, APastedDocumentLeavesTheScreenOfItsKeysAndDecryptsBack) {
    std::string text, keys, plain;
    // Lines of every length up to two rows (the line editor wraps them),
    // with letters beyond ASCII in UTF-8: e acute and one half are 130 and
    // 171 of code page 437.
    for (int line = 0; line < 60; ++line) {
        for (int i = 0; i < (line * 37) % 150; ++i) {
            const int k = (line * 13 + i * 5) % 53;
            if (k == 0) {
                text += "\u00e9";
                keys += "{x82}";
                plain += '\x82';
            } else if (k == 1) {
                text += "\u00bd";
                keys += "{xAB}";
                plain += '\xab';
            } else {
                const char c =
                    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ.,;:!?"[k % 60];
                text += c;
                keys += c;
                plain += c;
            }
        }
        text += '\n';  // tmux pastes it as CR
        keys += "{Enter}";
        plain += "\r\n";
    }
    const std::string last = "The last line of the paste.";
    text += last;
    keys += last;
    plain += last;

    testkit::SorvekAnswers typing;
    typing.input = "{Enter}";
    typing.display.reset();
    typing.noFontstring = "n";
    typing.permutations.reset();
    typing.typed = keys;
    typing.endAfter(&testkit::SorvekAnswers::typed);
    RunOptions scripted;
    scripted.keys = typing.script();
    const RunResult onScript = runProcess(SORVEK_PROGRAM, scripted);
    ASSERT_EQ(onScript.status, 3) << onScript.err;  // the key script ended there
    const testkit::Screen expected = testkit::lastScreen(onScript.screens);
    ASSERT_NE(expected.text().find(last), npos) << expected;

    Pane pane(SORVEK_PROGRAM);
    ASSERT_NO_FATAL_FAILURE(startTypedEncryption(pane));
    pane.paste(text);
    ASSERT_TRUE(pane.waitFor(last)) << pane.screen();
    // The cursor as the snapshot has it (ROW,COLUMN from 1; tmux's x y from 0).
    const std::string cursor = expected.cursor();
    const auto comma = cursor.find(',');
    ASSERT_NE(comma, npos) << expected;
    const std::string tmuxCursor = std::to_string(std::stoi(cursor.substr(comma + 1)) - 1) + " " +
                                   std::to_string(std::stoi(cursor.substr(0, comma)) - 1);
    EXPECT_TRUE(pane.waitUntil([&] {
        auto rows = lines(pane.screen());
        rows.resize(25);
        std::vector<std::string> want = expected.rows();
        want.resize(25);
        return rows == want && pane.cursor() == tmuxCursor;
    })) << "tmux:\n"
        << pane.screen() << "cursor " << pane.cursor() << "\nscript back end:\n"
        << expected;

    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("(R)erun?")) << pane.screen();
    pane.keys("Enter");
    pane.expectRestored(0);
    RunOptions decrypt;
    decrypt.directory = pane.dir();
    decrypt.keys = decryptionKeys;
    const RunResult back = runProcess(SORVEK_PROGRAM, decrypt);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(pane.file("back.txt"), plain);
}

// The last screen of a run with the blank display stays until a key is
// typed, and says nothing of it: the window title says so for as long as
// the wait lasts, and is the program's name again after it.
TEST_F(TerminalRun, TheWaitAfterARunIsInTheWindowTitle) {
    Pane pane(SORVEK_PROGRAM);
    writeFile(pane.dir() + "/plain.txt", "Meet me at the old mill at noon.\n");
    // clang-format off
    const std::pair<const char*, const char*> steps[] = {
        {"(E)ncrypt or (D)ecrypt?", "e"},   {"Plaintext file to encrypt?", "plain.txt Enter"},
        {"(N)o resident keytext?", "Enter"}, {"Keyfile?", "Enter"},
        {"Ciphertext file?", "cipher.txt Enter"}, {"(N)o autokey?", "Enter"},
        {"(U)se pseudorandom generator?", "Enter"}, {"Security level 1?", "Enter"},
        {"(T)ime-key?", "b"},                {"Passwords?", "pw Enter"},
        {"(R)edo?", "Enter"},                {"(F)or fontstring only?", "Enter"},
        {"(N)o fontstring?", "n"},
    };
    // clang-format on
    for (const auto& [prompt, keys] : steps) {
        ASSERT_TRUE(pane.waitFor(prompt)) << pane.screen();
        EXPECT_EQ(pane.title(), "sorvek");
        pane.keys(keys);
    }
    ASSERT_TRUE(pane.waitUntil([&] { return pane.title() == "sorvek: press a key"; }))
        << pane.title() << "\n"
        << pane.screen();
    EXPECT_EQ(pane.file("cipher.txt").size(), 34u);          // the run has ended
    EXPECT_EQ(trimmed(pane.screen()), "") << pane.screen();  // the blank display
    pane.keys("x");
    ASSERT_TRUE(pane.waitFor("(O)verwrite Plaintext file plain.txt?")) << pane.screen();
    EXPECT_EQ(pane.title(), "sorvek");
    pane.keys("Enter Enter");
    pane.expectRestored(0);
}

// Alt-X is a key of its own, not ESC and X: ESC would abandon the job.
TEST_F(TerminalRun, AltXAtALetterPromptDoesNotAbandonTheJob) {
    Pane pane(SORVEK_PROGRAM);
    ASSERT_TRUE(pane.waitFor("(E)ncrypt or (D)ecrypt?")) << pane.screen();
    pane.keys("M-x");
    pane.keys("e");
    ASSERT_TRUE(pane.waitFor("Plaintext file to encrypt?")) << pane.screen();
    EXPECT_EQ(pane.screen().find("(R)erun?"), npos) << pane.screen();
    pane.keys("C-c");
    pane.expectRestored(130);
}

// Most terminals start at 80 x 24. tmux cannot be asked to grow, so there
// the message says what to do; a terminal that grows shows the screen.
TEST_F(TerminalRun, AnEightyByTwentyFourPaneGrowsOrSaysHowToFixIt) {
    Pane pane(SORVEK_PROGRAM, terminalCheck, 24);
    const std::string message =
        "Please enlarge the terminal to at least 80 x 25 (now 80 x 24): make its window "
        "larger or its font smaller";
    ASSERT_TRUE(pane.waitUntil([&] {
        const std::string screen = flat(pane.screen());
        return screen.find("Type a line:") != npos || screen.find(message) != npos;
    })) << pane.screen();
    if (flat(pane.screen()).find(message) != npos) {
        pane.tmux("resize-window -t t -x 80 -y 25");
        ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    }
    pane.keys("C-c");
    pane.expectRestored(130);
}

TEST_F(TerminalRun, WithoutAFitTerminalTheProgramsEndAtOnceWithStatus2) {
    struct Case {
        const char* program;
        const char* environment;
        const char* message;
    };
    const Case cases[] = {
        {SORVEK_PROGRAM, "export TERM=dumb\n",
         "sorvek: a dumb terminal (TERM=dumb) cannot show the screen: run it in a terminal"},
        {NUMBERER_PROGRAM, "export TERM=dumb\n", "numberer: a dumb terminal (TERM=dumb)"},
        {SORVEK_PROGRAM, "unset TERM\n", "sorvek: TERM is not set: run it in a terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with " + c.environment);
        Pane pane(c.program, c.environment);
        pane.expectRestored(2);
        EXPECT_NE(flat(pane.screen()).find(c.message), npos) << pane.screen();
    }
    // Not a terminal at all: one line on standard error.
    const std::string out = shell("env -u PCIO_KEYS TERM=xterm " + quote(SORVEK_PROGRAM) +
                                  " </dev/null 2>&1 >/dev/null; echo \"status $?\"");
    EXPECT_EQ(out,
              "sorvek: standard input and output must be a terminal (or set PCIO_KEYS to run "
              "from a key script)\nstatus 2\n");
}

// ESC ends the terminal check, with status 0 and no error report.
TEST_F(TerminalRun, TheTerminalCheckEndsWithStatus0) {
    Pane pane(SORVEK_PROGRAM, terminalCheck);
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    // ESC in the line only clears it: the screen says how the check goes on.
    EXPECT_EQ(lines(pane.screen()).at(21), "ENTER, then keys; ESC ends") << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("Press keys; ESC ends")) << pane.screen();
    pane.keys("Escape");
    pane.expectRestored(0);
    EXPECT_EQ(pane.screen().find("Error"), npos) << pane.screen();
}

// A line of `capture-pane -e` without its SGR sequences: the glyphs and
// the shift-out and shift-in of the line-drawing set.
std::string withoutColours(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            const std::size_t m = line.find('m', i);
            if (m == npos) break;
            i = m;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Without UTF-8 the box drawing comes from the terminal's line-drawing set
// (tmux marks its cells with SO and SI in a capture), other glyphs become
// look-alikes, and a UTF-8 character typed anyway is no key.
TEST_F(TerminalRun, AnAsciiLocaleGetsLineDrawingAndStandIns) {
    Pane pane(SORVEK_PROGRAM, terminalCheck + "export LANG=C LC_ALL=C\n");
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    std::vector<std::string> rows;
    for (const std::string& row : lines(pane.colours())) rows.push_back(withoutColours(row));
    ASSERT_GE(rows.size(), 21u);
    const std::string bar(33, 'q');
    EXPECT_EQ(rows[2], "  \x0el" + bar + "k\x0f") << rows[2];
    EXPECT_EQ(rows[19], "  \x0em" + bar + "j\x0f") << rows[19];
    // Pictures as look-alikes, the diamond from the line-drawing set.
    EXPECT_EQ(rows[3].rfind("0 \x0ex\x0f   o o * \x0e`\x0f * * * # o # ", 0), 0u) << rows[3];
    // Accented letters as their plain letters, the pound from the set.
    EXPECT_EQ(rows[11].rfind("8 \x0ex\x0f C u e a a a a c e e e i i i A A \x0ex\x0f", 0), 0u)
        << rows[11];
    EXPECT_EQ(rows[12].rfind("9 \x0ex\x0f E a A o o o u u y O U c \x0e}\x0f Y P f \x0ex\x0f", 0),
              0u)
        << rows[12];
    // Shades and box pieces from the set, blocks as #.
    EXPECT_EQ(rows[14].rfind("B \x0ex\x0f \x0e"
                             "a\x0f \x0e"
                             "a\x0f \x0e"
                             "a\x0f \x0ex\x0f \x0eu\x0f",
                             0),
              0u)
        << rows[14];
    EXPECT_NE(rows[16].find("\x0ej\x0f \x0el\x0f # # # # # \x0ex\x0f"), npos) << rows[16];
    EXPECT_EQ(lines(pane.screen())[0], " SORVEK M2.0 - console check");
    EXPECT_NE(pane.screen().find("bg 7  0 1 2 3 4 5 6 7 8 9 A B C D E F"), npos) << pane.screen();
    pane.keys("'h\xc3\xa9llo' Enter");
    ASSERT_TRUE(pane.waitFor("Press keys; ESC ends")) << pane.screen();
    EXPECT_NE(pane.screen().find("You typed: hllo\n"), npos) << pane.screen();
    pane.keys("C-c");
    pane.expectRestored(130);
}

TEST_F(TerminalRun, TheWindowTitleIsTheProgramsNameWhileItRuns) {
    Pane pane(SORVEK_PROGRAM, terminalCheck);
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    EXPECT_EQ(pane.title(), "sorvek");
    pane.keys("Enter Escape");
    pane.expectRestored(0);  // the title is the shell's again
}

TEST_F(TerminalRun, ASmallTerminalGetsAMessageAndTheScreenComesBack) {
    Pane pane(SORVEK_PROGRAM, terminalCheck);
    ASSERT_TRUE(pane.waitFor("Type a line:")) << pane.screen();
    pane.tmux("resize-window -t t -x 70 -y 20");
    ASSERT_TRUE(pane.waitFor("Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"))
        << pane.screen();
    pane.keys("abc");  // the program goes on meanwhile
    pane.tmux("resize-window -t t -x 80 -y 25");
    ASSERT_TRUE(pane.waitFor("Type a line: abc")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Please enlarge"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find(" SORVEK M2.0 - console check"), std::string::npos)
        << pane.screen();
    pane.keys("Enter Escape");
    pane.expectRestored(0);
}

TEST_F(TerminalRun, TheCipherStartsWithItsBannerAndEndsAtTheRerunQuestion) {
    Pane pane(SORVEK_PROGRAM);
    ASSERT_TRUE(pane.waitFor("(E)ncrypt or (D)ecrypt?")) << pane.screen();
    EXPECT_NE(pane.screen().find("\n SORVEK M2.0"), std::string::npos) << pane.screen();
    pane.keys("Escape");  // ESC leads to the rerun question, ENTER there ends
    ASSERT_TRUE(pane.waitFor("(R)erun?")) << pane.screen();
    pane.keys("Enter");
    pane.expectRestored(0);
    EXPECT_LT(pane.screen().find("(R)erun?"), pane.screen().find("exit status 0")) << pane.screen();
}

// The character at a row and column of the pane.
char32_t glyphAt(const std::string& screen, std::size_t row, std::size_t column) {
    const auto rows = lines(screen);
    if (row >= rows.size()) return 0;
    const std::u32string line = decodeUtf8(rows[row]);
    return column < line.size() ? line[column] : U' ';
}

TEST_F(TerminalRun, APixelScreenIsDrawnInBraille) {
    Pane pane(PIXEL_DEMO_PROGRAM);
    ASSERT_TRUE(pane.waitFor("Pixel check")) << pane.screen();
    const std::string screen = pane.screen();
    int braille = 0;
    for (char32_t c : decodeUtf8(screen)) braille += c >= 0x2801 && c <= 0x28FF;
    EXPECT_GT(braille, 40) << screen;
    EXPECT_EQ(glyphAt(screen, 6, 25), U'\u2802') << screen;   // the lone point
    EXPECT_EQ(glyphAt(screen, 12, 50), U'\u2864') << screen;  // corner of the frame at (200, 100)
    EXPECT_FALSE(pane.cursorShown());                         // none on a pixel screen
    pane.keys("x");
    pane.expectRestored(0);
    // Back in text mode the plot is gone.
    EXPECT_EQ(pane.screen().find("Pixel check"), std::string::npos) << pane.screen();
}

// Entered over ssh from a pane, or with the environment cleared on the way:
// tmux is only known by what it answers, and must get no query it takes for
// a title.
TEST_F(TerminalRun, InsideTmuxWithTmuxUnsetTheTitleStaysAndThePlotIsBraille) {
    Pane pane(PIXEL_DEMO_PROGRAM, "unset TMUX\nexport TERM=xterm-256color\n");
    ASSERT_TRUE(pane.waitFor("Pixel check")) << pane.screen();
    EXPECT_TRUE(pane.waitUntil([&] { return pane.title() == "pixel_demo"; })) << pane.title();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pane.title(), "pixel_demo");
    const std::string screen = pane.screen();
    EXPECT_EQ(glyphAt(screen, 6, 25), U'\u2802') << screen;  // the lone point
    pane.keys("x");
    pane.expectRestored(0);
}

TEST_F(TerminalRun, HalfBlocksWhenAskedFor) {
    Pane pane(PIXEL_DEMO_PROGRAM, "export PCIO_GRAPHICS=halfblock\n");
    ASSERT_TRUE(pane.waitFor("Pixel check")) << pane.screen();
    const std::string screen = pane.screen();
    int blocks = 0;
    for (char32_t c : decodeUtf8(screen))
        blocks += c == U'\u2580' || c == U'\u2584' || c == U'\u2588';
    EXPECT_GT(blocks, 40) << screen;
    const std::u32string glyphs = decodeUtf8(screen);
    EXPECT_TRUE(std::none_of(glyphs.begin(), glyphs.end(), [](char32_t c) {
        return c >= 0x2800 && c <= 0x28FF;
    })) << screen;
    pane.keys("x");
    pane.expectRestored(0);
}

// ---- Hostile names and secrets --------------------------------------------

// Answers a file job's questions up to "(R)edo?": plain.txt into cipher.txt,
// the plaintext display, and `password` typed one key at a time, as a
// person types it.
void startFileJob(const Pane& pane, const std::string& password) {
    // clang-format off
    const std::pair<const char*, const char*> steps[] = {
        {"(E)ncrypt or (D)ecrypt?", "e"},    {"Plaintext file to encrypt?", "plain.txt Enter"},
        {"(N)o resident keytext?", "Enter"}, {"Keyfile?", "Enter"},
        {"Ciphertext file?", "cipher.txt Enter"}, {"(N)o autokey?", "Enter"},
        {"(U)se pseudorandom generator?", "Enter"}, {"Security level 1?", "Enter"},
        {"(T)ime-key?", "Enter"},
    };
    // clang-format on
    for (const auto& [prompt, keys] : steps) {
        ASSERT_TRUE(pane.waitFor(prompt)) << pane.screen();
        pane.keys(keys);
    }
    ASSERT_TRUE(pane.waitFor("Passwords?")) << pane.screen();
    for (std::size_t i = 0; i < password.size(); ++i) {
        pane.keys("-l " + quote(password.substr(i, 1)));
        const std::string stars = "Passwords? " + std::string(i + 1, '*');
        ASSERT_TRUE(pane.waitFor(stars)) << pane.screen();
    }
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("(R)edo?")) << pane.screen();
}

// Whether `text` is anywhere in the writable memory of process `pid`;
// nothing when that memory cannot be read.
std::optional<bool> inMemory(pid_t pid, const std::string& text) {
    const std::optional<int> copies = testkit::copiesInMemory(pid, text);
    if (!copies) return std::nullopt;
    return *copies > 0;
}

TEST_F(TerminalRun, SecretsLeaveNoCoreDumpAndNoCopyAfterTheJob) {
    const std::string password = "Zq8-unique-pass";
    struct Case {
        const char* name;
        bool abortAtRedo;  // else the job is finished and waits at "(R)erun?"
    };
    testkit::SkippedRows skipped;
    for (const Case& c : {Case{"an abort at (R)edo? leaves no core file", true},
                          Case{"the passwords are gone from memory at (R)erun?", false}}) {
        SCOPED_TRACE(c.name);
        Pane pane(SORVEK_PROGRAM, "ulimit -c unlimited\n");
        writeFile(pane.dir() + "/plain.txt", "Meet me at the old mill at noon.\n");
        ASSERT_NO_FATAL_FAILURE(startFileJob(pane, password));
        const pid_t pid = pane.programPid();
        ASSERT_GT(pid, 0);
        if (c.abortAtRedo) {
            std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
            std::string limit;
            for (std::string l; std::getline(limits, l);)
                if (l.rfind("Max core file size", 0) == 0) limit = l;
            EXPECT_NE(limit.find(" 0 "), npos) << limit;
            ASSERT_EQ(::kill(pid, SIGABRT), 0);
            pane.expectRestored(128 + SIGABRT);
            // The same signal to a shell beside it does leave a core file, so
            // the folder can hold one.
            shell("cd " + quote(pane.dir()) +
                  " && mkdir -p control && cd control && "
                  "(ulimit -c unlimited; sh -c 'kill -ABRT $$') 2>/dev/null");
            const bool controlDumped = std::filesystem::exists(pane.dir() + "/control/core");
            for (const auto& entry : std::filesystem::directory_iterator(pane.dir()))
                EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u)
                    << entry.path()
                    << (controlDumped ? "" : " (a shell's abort leaves none either)");
        } else {
            for (const char* keys : {"Enter", "Enter", "Enter", "Enter"}) pane.keys(keys);
            ASSERT_TRUE(pane.waitFor("(O)verwrite Plaintext file plain.txt?")) << pane.screen();
            pane.keys("Enter");
            ASSERT_TRUE(pane.waitFor("(R)erun?")) << pane.screen();
            // The resident keytext stays for the next job: it shows the
            // memory is read.
            const std::string resident =
                readFile(PORT_SOURCE_DIR "/share/sorvek/keytext").substr(0, 40);
            const auto residentFound = inMemory(pid, resident);
            if (!residentFound) {
                skipped.note(c.name, "the program's memory cannot be read here");
            } else {
                EXPECT_TRUE(*residentFound);
                // Its end only: a copy the allocator took back has its first
                // bytes overwritten by the allocator's own.
                EXPECT_FALSE(*inMemory(pid, password.substr(4)));
            }
            pane.keys("Enter");
            pane.expectRestored(0);
        }
    }
    if (skipped.any()) GTEST_SKIP() << skipped;
}

// A long password and the keystring built from it stand in memory only as
// often as the job holds them: during the run (waiting for typed
// plaintext) the password's two copies at most (the answers and the
// dialogue's value) and the keystring's one (the keytext it became, until
// key steps change it; while it is shown, the screen's too), none of the
// shorter keystrings it was built through; after the job neither. Each search is for a piece from
// the middle, since a block the allocator took back has its first bytes overwritten.
TEST_F(TerminalRun, SecretsStandOnlyInTheirLiveCopiesDuringTheRunAndNowhereAfter) {
    std::string password;
    const char* const letters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::mt19937 draw(250);
    for (int i = 0; i < 250; ++i) password += letters[draw() % 57];
    Pane pane(SORVEK_PROGRAM);
    // clang-format off
    const std::pair<const char*, const char*> steps[] = {
        {"(E)ncrypt or (D)ecrypt?", "e"},    {"Plaintext file to encrypt?", "Enter"},
        {"(N)o resident keytext?", "Enter"}, {"Keyfile?", "Enter"},
        {"Ciphertext file?", "cipher.txt Enter"}, {"(N)o autokey?", "Enter"},
        {"(U)se pseudorandom generator?", "Enter"}, {"Security level 1?", "Enter"},
    };
    // clang-format on
    for (const auto& [prompt, keys] : steps) {
        ASSERT_TRUE(pane.waitFor(prompt)) << pane.screen();
        pane.keys(keys);
    }
    ASSERT_TRUE(pane.waitFor("Passwords?")) << pane.screen();
    // A key at a time, as a person types: no paste holds them together.
    auto stars = [&pane] {
        const std::string shown = pane.screen();
        return static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '*'));
    };
    for (std::size_t i = 0; i < password.size(); ++i) {
        pane.keys("-l " + quote(password.substr(i, 1)));
        ASSERT_TRUE(pane.waitUntil([&] { return stars() == i + 1; })) << pane.screen();
    }
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("(R)edo?")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("(F)or fontstring only?")) << pane.screen();
    // The keystring, shown on the rows after its title.
    const auto rows = lines(pane.screen());
    const auto title = std::find(rows.begin(), rows.end(), "Keystring:");
    ASSERT_NE(title, rows.end()) << pane.screen();
    ASSERT_NE(title + 1, rows.end());
    ASSERT_GE((title + 1)->size(), 80u) << pane.screen();
    const std::string keystringPiece = (title + 1)->substr(24, 40);
    const std::string passwordPiece = password.substr(100, 40);
    const pid_t pid = pane.programPid();
    ASSERT_GT(pid, 0);
    if (!testkit::copiesInMemory(pid, passwordPiece))
        GTEST_SKIP() << "the program's memory cannot be read here";
    // Taken as the keytext, and on the screen the terminal was last sent.
    EXPECT_LE(*testkit::copiesInMemory(pid, keystringPiece), 2) << keystringPiece;
    for (const char* keys : {"Enter", "Enter", "Enter"}) pane.keys(keys);
    // The run waits for the plaintext to be typed.
    ASSERT_TRUE(pane.waitFor("Plaintext?  (ESC) ends")) << pane.screen();
    EXPECT_LE(*testkit::copiesInMemory(pid, passwordPiece), 2);
    EXPECT_LE(*testkit::copiesInMemory(pid, keystringPiece), 1) << keystringPiece;
    pane.keys("-l " + quote("Meet at noon."));
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitFor("(R)erun?")) << pane.screen();
    EXPECT_EQ(*testkit::copiesInMemory(pid, passwordPiece), 0);
    EXPECT_EQ(*testkit::copiesInMemory(pid, keystringPiece), 0) << keystringPiece;
    pane.keys("Enter");
    pane.expectRestored(0);
}

// File names whose bytes would act on a terminal or on the PC's console:
// the listing shows their glyphs and nothing else changes.
TEST_F(TerminalRun, AHostileNameInTheListingChangesNeitherTitleNorScreen) {
    Pane pane(SORVEK_PROGRAM);
    for (const char* name : {"KEY.TXT",
                             "\x0c"
                             "clear",
                             "\x1b]2;PWNED\x07", "\x1b[2J", "\x0b\x0d\x1c\x1e"})
        writeFile(pane.dir() + "/" + name, "x");
    ASSERT_TRUE(pane.waitFor("(E)ncrypt or (D)ecrypt?")) << pane.screen();
    pane.keys("e");
    ASSERT_TRUE(pane.waitFor("Plaintext file to encrypt?")) << pane.screen();
    const auto rows = lines(pane.screen());
    ASSERT_GE(rows.size(), 4u) << pane.screen();
    EXPECT_EQ(rows[0], "") << pane.screen();
    EXPECT_EQ(rows[1],
              "\u2642\u266a\u221f\u25b2              \u2640clear            \u2190[2J              "
              "\u2190]2;PWNED\u2022")
        << pane.screen();
    EXPECT_EQ(rows[2].rfind("KEY     .TXT      before  .txt", 0), 0u) << pane.screen();
    EXPECT_EQ(pane.title(), "sorvek");
    pane.keys("C-c");
    pane.expectRestored(130);
}

// Long names are listed whole, short ones in their 8.3 cells, sorted as ls
// sorts them in the same locale.
TEST_F(TerminalRun, AFolderOfLongAndShortNamesIsListedSortedWithLongNamesWhole) {
    Pane pane(SORVEK_PROGRAM);
    // clang-format off
    const std::vector<std::string> names = {
        "stty.after-first-run", "stty.after-second-run", "NOTE.TXT", "b.c", "Zebra",
        "a-file-with-a-name-of-fifty-characters-exactly.txt", "stty.after", "readme",
        std::string(90, 'w') + ".log"};
    // clang-format on
    for (const std::string& name : names) writeFile(pane.dir() + "/" + name, "x");
    ASSERT_TRUE(pane.waitFor("(E)ncrypt or (D)ecrypt?")) << pane.screen();
    pane.keys("e");
    ASSERT_TRUE(pane.waitFor("Plaintext file to encrypt?")) << pane.screen();
    const std::string listing = flat(pane.screen());
    // The pane's own files as well: keytext from the program, the script.
    const std::string order = shell("cd " + quote(pane.dir()) + " && LC_ALL=C.UTF-8 ls -1");
    std::size_t at = 0;
    for (const std::string& name : lines(order)) {
        // A name of 8.3 as its cell shows it, any other whole.
        std::string shown = name;
        const auto dot = name.find('.');
        const std::string base = name.substr(0, dot);
        const std::string extension = dot == npos ? "" : name.substr(dot + 1);
        if (base.size() <= 8 && extension.size() <= 3 && extension.find('.') == npos) {
            if (dot != npos) shown = base + std::string(8 - base.size(), ' ') + "." + extension;
        }
        if (name.size() > 80) shown = name.substr(0, 80);  // the rest on the next row
        const auto found = listing.find(shown, at);
        EXPECT_NE(found, npos) << name << " after " << at << "\n" << pane.screen();
        if (found != npos) at = found + shown.size();
    }
    pane.keys("C-c");
    pane.expectRestored(130);
}

// A UTF-8 name made outside is listed as it is, typed as it is and opened.
TEST_F(TerminalRun, AUtf8NameIsListedTypedAndOpened) {
    Pane pane(SORVEK_PROGRAM);
    writeFile(pane.dir() + "/caf\xc3\xa9.txt", "Un caf\xc3\xa9, s'il vous pla\xc3\xaet.\n");
    ASSERT_TRUE(pane.waitFor("(E)ncrypt or (D)ecrypt?")) << pane.screen();
    pane.keys("e");
    ASSERT_TRUE(pane.waitFor("caf\u00e9    .txt")) << pane.screen();
    pane.keys("-l " + quote("caf\xc3\xa9.txt"));
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("(N)o resident keytext?")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Name error"), npos) << pane.screen();
    pane.keys("C-c");
    pane.expectRestored(130);
}

}  // namespace

namespace {

// numberer's list of errors, printed below its screen when the dialogue
// ends, holds bytes of the source: an include name that would set the
// window title and a label that would clear the screen are shown escaped,
// and neither acts on the terminal.
TEST_F(TerminalRun, NumberersErrorListLeavesTitleAndScreenAlone) {
    Pane pane(NUMBERER_PROGRAM);
    writeFile(pane.dir() + "/MAIN.BAS",
              "%\x1b]2;PWNED\x07\r\n"
              "GOTO [\x1b[2J]\r\n");
    ASSERT_TRUE(pane.waitFor("Enter Input  File")) << pane.screen();
    pane.keys("MAIN.BAS Enter OUT.BAS Enter Enter Enter N N Enter");
    pane.expectRestored(0);  // the title is the shell's, not PWNED
    const std::string screen = pane.screen();
    // Both lines stand: nothing cleared the screen after the first.
    EXPECT_NE(screen.find("MAIN.BAS:1: error: Include File Ignored: \\x1b]2;PWNED\\x07"), npos)
        << screen;
    EXPECT_NE(screen.find("MAIN.BAS:2: error: Undefined Symbol: \\x1b[2J"), npos) << screen;
    EXPECT_EQ(screen.find("PWNED\n"), npos) << screen;
    EXPECT_EQ(pane.title(), Pane::shellTitle);
}

}  // namespace
