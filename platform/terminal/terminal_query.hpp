// What the terminal says it can do, asked once at the start: the primary
// device attributes (4 among them: sixel), the sixel geometry and colour
// registers, the kitty graphics query, and the size of a cell in pixels.
// Pure: the back end writes queryRequest(), feeds everything it reads
// through a ReplyFilter and decides with chooseGraphics().
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/graphics_style.hpp"

namespace pc {

struct TerminalAnswers {
    bool attributes = false;                // the primary device attributes came (they come last)
    int attributeAnswers = 0;               // how often: once for each round of questions
    bool sixel = false;                     // 4 among them
    bool kitty = false;                     // the kitty graphics query was answered OK
    int colourRegisters = 0;                // 0: not reported
    int sixelWidth = 0, sixelHeight = 0;    // the largest sixel image; 0: not reported
    int cellWidth = 0, cellHeight = 0;      // pixels of a cell, as reported
    bool cellSizeAnswered = false;          // they were (0 included)
    int windowWidth = 0, windowHeight = 0;  // pixels of the text area; 0: not reported
    int terminalKind = -1;                  // the secondary device attributes' first number
    std::string version;                    // the terminal's name and version (XTVERSION)

    // The terminal said it is tmux or screen, which take a kitty query for
    // a title whatever the environment says.
    bool multiplexer() const;
};

// The queries, in the order the answers are awaited: what the terminal is
// (XTVERSION, the secondary device attributes) first, the primary device
// attributes last, since every terminal answers them. Only questions that
// terminals which do not know them ignore.
std::string queryRequest();
// Asked once the terminal has said what it is, and not inside tmux or
// screen, which take its form for a title: the kitty query, and the
// primary device attributes again to know when its answer would have come.
std::string kittyRequest();

// Takes the terminal's answers out of what it sends, wherever they come
// (also late, or cut across reads), and passes everything else on as keys.
class ReplyFilter {
public:
    // The bytes that are no answer, for the key decoder. A sequence that may
    // still become an answer is held back.
    std::string feed(std::string_view bytes);
    // Something is held back that only more bytes can tell.
    bool holding() const { return !held_.empty(); }
    // No more bytes came in time: what was held goes on as keys if a key
    // could start so (ESC, ESC [ and digits); the start of an answer is
    // dropped.
    std::string release();

    const TerminalAnswers& answers() const { return answers_; }

private:
    // What held_ is: undecided, or an answer to take once complete.
    enum class Held { none, escape, csi, answerCsi, apc };
    void takeCsi(std::string_view body, char final);
    // A kitty answer (ESC _ G) or the terminal's version (ESC P > |).
    void takeApc(std::string_view body);

    TerminalAnswers answers_;
    std::string held_;
    Held kind_ = Held::none;
};

// Where the program runs, as far as the choice goes.
struct TerminalPlace {
    bool multiplexer = false;  // inside tmux or screen
    int columns = 80, rows = 25;
    int pixelWidth = 0, pixelHeight = 0;  // of the whole terminal, from the kernel; 0: unknown
};

struct GraphicsChoice {
    GraphicsStyle style = GraphicsStyle::braille;
    int cellWidth = 0, cellHeight = 0;  // for images
    // For standard error after the end: a forced choice the terminal did
    // not report.
    std::string note;
};

// The way pixel screens are shown: the forced one (PCIO_GRAPHICS) as asked,
// else an image protocol the terminal reported (sixel first; kitty not
// inside a multiplexer) where the size of a cell is known, else braille.
// A cell size out of range (cellSizeInRange) or larger than the kernel's
// window allows is no size: braille, with a note that says so.
GraphicsChoice chooseGraphics(std::optional<GraphicsStyle> forced, const TerminalAnswers& answers,
                              const TerminalPlace& place);

}  // namespace pc
