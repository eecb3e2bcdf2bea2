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
    bool sixel = false;                     // 4 among them
    bool kitty = false;                     // the kitty graphics query was answered OK
    int colourRegisters = 0;                // 0: not reported
    int sixelWidth = 0, sixelHeight = 0;    // the largest sixel image; 0: not reported
    int cellWidth = 0, cellHeight = 0;      // pixels of a cell; 0: not reported
    int windowWidth = 0, windowHeight = 0;  // pixels of the text area; 0: not reported
};

// The queries, in the order the answers are awaited: the primary device
// attributes last, since every terminal answers them. The kitty query is
// left out inside tmux or screen, which take its form for a title.
std::string queryRequest(bool kittyQuery = true);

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
GraphicsChoice chooseGraphics(std::optional<GraphicsStyle> forced, const TerminalAnswers& answers,
                              const TerminalPlace& place);

}  // namespace pc
