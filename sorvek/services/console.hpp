// The text console of sorvek: clearing, the cursor, colours, the printing
// rules of the 80 x 25 screen, the beep, the keys and the line editor.
// Works on the text grid of whatever screen is active.
#pragma once
#include <optional>

#include "platform/machine.hpp"
#include "sorvek/services/numbers.hpp"

namespace sorvek {

class Console {
public:
    explicit Console(pc::Machine& machine);

    pc::Machine& machine() { return machine_; }

    // Text screen: all rows blank in the current attribute; graphics screen:
    // pixels to colour 0. Cursor to row 1, column 1.
    void clearScreen();
    // Row 1..height, column 1..width, else error 5 (cursor unchanged).
    void setCursor(Int16 row, Int16 column);
    // Foreground 0..31 (16..31 blink), background 0..15 (mod 8); else error 5.
    void setTextColors(std::optional<Int16> foreground, std::optional<Int16> background);
    // The printing rules: one wrap check per call, control codes 7, 9-13, 28-31.
    void printText(const Bytes& text);
    void printLineEnd();
    // formatNumber then printText.
    void printNumber(Real value, int digits = 7);
    // The standard tone, then 8 clock ticks.
    void beep();
    // "" when no key waits; 1 byte; or 0 and the scan code.
    Bytes pollKey();
    // The same into `key`: a poll that finds nothing builds nothing.
    void pollKey(Bytes& key) {
        if (const std::optional<pc::KeyEvent> event = machine_.pollKey())
            setPolledKey(key, *event);
        else
            key.clear();
    }
    // Waits up to that many milliseconds for a key a poll would get (it stays
    // for the poll); false when the time is up. Paces a polling loop.
    bool waitForKey(int milliseconds);
    // n keys, one byte each (0 for an extended key); n < 0: error 5.
    Bytes waitKeys(Int16 n);
    // One key with its scan code kept (the line editor's read).
    pc::KeyEvent readKey();
    // Prompt (no wrap check), the line editor, a line end; up to 255 bytes.
    Bytes inputLine(const std::optional<Bytes>& prompt = std::nullopt, bool masked = false);
    // Prompt, "? ", the line editor, a line end, then parseNumericInput.
    Real inputNumber(const std::optional<Bytes>& prompt = std::nullopt);

    // After a change of screen: attribute 7, cursor home, no pending wrap,
    // the width of the new text grid.
    void resetForScreen();

    int width() const;
    int height() const;
    int cursorRow() const { return cursorRow_; }        // 1-based
    int cursorColumn() const { return cursorColumn_; }  // 1-based
    std::uint8_t attribute() const { return attribute_; }
    void setAttribute(std::uint8_t a) { attribute_ = a; }
    bool pendingWrap() const { return pendingWrap_; }

    // The cursor as the program found it: visible, with its start-up shape.
    void restoreStartupCursor();

private:
    static void setPolledKey(Bytes& key, const pc::KeyEvent& event);
    // The printing rules; the prompts of the line editor skip the wrap check.
    void printBytes(const Bytes& text, bool wrapCheck);
    void writeGlyph(std::uint8_t byte, bool lastOfCall);
    void lineEnd();
    void scrollRegion();
    void eraseBack();
    Bytes editLine(bool masked);
    int lastScrollRow() const { return height() - 1; }
    void syncCursor();

    pc::Machine& machine_;
    int cursorRow_ = 1, cursorColumn_ = 1;
    std::uint8_t attribute_ = 7;
    bool pendingWrap_ = false;
    int startupCursorStart_ = 6, startupCursorEnd_ = 7;
};

}  // namespace sorvek
