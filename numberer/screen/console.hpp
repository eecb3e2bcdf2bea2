// The console of numberer: the 80 x 25 text screen with rows and columns
// counted from 1, the two video attributes, the beep, the keyboard, the fatal
// assertion, the title box and the timed pause. Writes straight into the
// cells of the display with its own cursor and attribute.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace numberer {

inline constexpr std::uint8_t normalVideo = 0x0F;   // bright white on black
inline constexpr std::uint8_t reverseVideo = 0x70;  // black on light grey

inline constexpr std::uint8_t keyEnter = 13;
inline constexpr std::uint8_t keyEsc = 27;
inline constexpr std::uint8_t keyBackspace = 8;
inline constexpr std::uint8_t bellCharacter = 7;

// The ten lines of a title box.
using TitleLines = std::array<std::string, 10>;

class Console {
public:
    explicit Console(pc::Machine& machine);

    pc::Machine& machine() { return machine_; }

    // The start-up hook: saves the cursor shape and sets the block cursor.
    // Pair it with RestoreCursorShape at every end; ConsoleSession does both.
    void StartUp();
    // The exit action: the cursor shape found by StartUp comes back.
    void RestoreCursorShape();

    // Colour text mode of 80 columns, normal video, blank screen, cursor at
    // row 1, column 1, block cursor.
    void ResetScreen();
    void NormalVideo() { attribute_ = normalVideo; }
    void ReverseVideo() { attribute_ = reverseVideo; }
    std::uint8_t attribute() const { return attribute_; }

    // Writes the bell character, which sounds the speaker.
    void Beep();
    // Reads and discards every key waiting.
    void DrainKeyboard();
    // Beeps, then waits for one key (an extended key arrives whole).
    pc::KeyEvent WaitForKey();
    // Reads one key without a beep.
    pc::KeyEvent ReadKey() { return machine_.readKey(); }

    // When the condition fails: the assertion screen with the message, a key
    // awaited with a beep, then the program ends with status 0
    // (pc::ProgramExit).
    void Assert(bool condition, std::string_view message);

    // The framed box with the lines centred in it; the cursor ends below it.
    void DrawTitleBox(const TitleLines& lines);
    // The text, cut to the screen width, centred on a row (1..25; other rows
    // write nothing).
    void CentreLine(std::string_view text, int row);
    // Waits the duration (seconds) of the clock; Esc ends it at once, other
    // keys are consumed.
    void TimedPause(double seconds);
    // Seconds since the start of the Julian day count, running on across
    // midnight; a reading taken across midnight is repeated.
    long double CurrentMoment();

    // Teletype output at the cursor in the current attribute: 7 beeps, 8 goes
    // one column back, 10 one row down, 13 to column 1; every other byte is
    // written as its glyph. Past the last column the text goes on in the next
    // row; below the last row the screen scrolls.
    void Write(std::string_view text);
    // Column 1 of the next row.
    void WriteLine(std::string_view text = {});
    // Writes the cells from the cursor, never past the end of the row and
    // without control codes; the cursor goes just after the text (at most the
    // last column).
    void WriteClipped(std::string_view text);
    // Blanks from the cursor to the end of its row; the cursor stays.
    void ClearToEndOfLine();

    // Cursor, 1-based; out-of-range values are brought into the screen.
    void GotoXY(int column, int row);
    int WhereX() const;  // column
    int WhereY() const;  // row
    void SetCursorShape(int start, int end);
    int ScreenWidth() const;
    int ScreenHeight() const;

    // Brings the terminal up to date after a burst of drawing (cheap).
    void Touch() { machine_.touch(); }

private:
    void lineFeed();

    pc::Machine& machine_;
    std::uint8_t attribute_ = normalVideo;
    bool started_ = false;
    int savedCursorStart_ = 6, savedCursorEnd_ = 7;
};

// Runs the start-up hook when made and the exit action when it goes, so the
// cursor shape comes back however the program ends (normal end,
// pc::ProgramExit, any other exception).
class ConsoleSession {
public:
    explicit ConsoleSession(Console& console) : console_(console) { console_.StartUp(); }
    ~ConsoleSession() { console_.RestoreCursorShape(); }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

private:
    Console& console_;
};

// Day-count moment of a clock reading: Julian day times 86 400 plus the time
// of day counted from noon.
long double MomentOf(const pc::DateTime& date, const pc::DateTime& time);

}  // namespace numberer
