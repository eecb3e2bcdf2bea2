// The progress screen of a run: a framed template of eight rows at the top
// left, and the live fields in it (output file, pass, line count, symbol
// count and last symbol, the input levels, the last error).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "numberer/screen/console.hpp"

namespace numberer {

// A live field of the progress screen: 1-based row and column, width.
struct ScreenField {
    int row, column, width;
};

inline constexpr ScreenField outputNameField{2, 2, 12};
inline constexpr ScreenField passField{2, 21, 5};
inline constexpr ScreenField lineCountField{3, 21, 5};
inline constexpr ScreenField symbolCountField{2, 34, 5};
inline constexpr ScreenField lastSymbolField{3, 27, 12};
inline constexpr ScreenField errorNumberField{5, 21, 5};
inline constexpr ScreenField errorNameField{5, 27, 12};
inline constexpr ScreenField errorMessageField{7, 15, 24};
// Input stack levels 1 to 4 on rows 4 to 7.
constexpr ScreenField InputLevelField(int level) { return {3 + level, 2, 12}; }

// The fixed text of row 7 until the first error replaces it.
inline constexpr std::string_view idleMessage = " Labels become numbers  ";
static_assert(idleMessage.size() == 24);

// Without a console (a run from the command line) it shows nothing.
//
// While a pass runs, the fields change with every line, far more often than
// anyone can see: the screen is held, and what the fields are given is
// drawn when a frame is due (at most about 50 times a second by the
// machine's clock, which the script back end moves only at its waits) and
// whenever the hold ends, however the pass ends. What is drawn then is what
// drawing every change would have left: the same cells and the same cursor.
class ProgressScreen {
public:
    explicit ProgressScreen(Console* console) : console_(console) {}
    Console* console() { return console_; }

    // The eight template rows from row 1, column 1.
    void DrawTemplate();
    // Right-aligned in the width (wider numbers take the columns they need).
    void ShowNumber(ScreenField field, std::int64_t number);
    // Left-aligned, padded with blanks and cut to the width.
    void ShowText(ScreenField field, std::string_view text);

    // Draws what is held when a frame is due; called once a line.
    void Tick() {
        if (held_ && changed_ && --linesToClock_ <= 0) TickSlowly();
    }

    // Holds the screen while it lives, and draws what it held at its end.
    class Hold {
    public:
        explicit Hold(ProgressScreen& screen) : screen_(screen) { screen_.BeginHold(); }
        ~Hold() { screen_.EndHold(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ProgressScreen& screen_;
    };

private:
    static constexpr int heldRows = 25, heldColumns = 80;
    static constexpr int linesPerClock = 64;  // lines between two looks at the clock

    // The cells from the field's place, as GotoXY and WriteClipped put them.
    void Put(ScreenField field, std::string_view cells);
    // The same while held: the n held cells (the width cut at the end of
    // the row) that the caller fills.
    char* Held(ScreenField field, std::size_t width, std::size_t& n);
    void BeginHold();
    void EndHold();
    void TickSlowly();
    // The held cells and cursor onto the screen.
    void DrawHeld();
    // While held, a number's digits are put in its cells only when they are
    // drawn or another write reaches them: a pass shows a number at every
    // line. A number waiting in its n cells from `row` and `column`
    // (0-based), `width` wide before the row's end cut it.
    struct WaitingNumber {
        bool waiting = false;
        int row = 0, column = 0;
        std::size_t width = 0, n = 0;
        std::int64_t number = 0;
    };
    // The digits of the waiting numbers whose cells lie on `row` between
    // `column` and column + n, into their cells; all of them for row -1.
    void PutWaiting(int row, int column, std::size_t n);
    static void PutDigits(char* cells, std::size_t n, std::size_t width, std::int64_t number);
    // Hundredths of a second by the machine's clock, over days.
    std::int64_t Moment();

    Console* console_;
    bool held_ = false, changed_ = false;
    int linesToClock_ = linesPerClock;
    std::int64_t drawnAt_ = 0;
    int heldWidth_ = heldColumns, heldHeight_ = heldRows;
    int cursorRow_ = 0, cursorColumn_ = 0;  // 0-based, as a held write leaves it
    // The screen as the held writes leave it, and in each row the stretch
    // they changed (empty: first past end).
    struct Span {
        int first = heldColumns, end = 0;
    };
    std::array<char, heldRows * heldColumns> characters_{};
    std::array<std::uint8_t, heldRows * heldColumns> attributes_{};
    std::array<Span, heldRows> changedSpans_{};
    std::array<WaitingNumber, 4> waiting_{};
    bool anyWaiting_ = false;
};

}  // namespace numberer
