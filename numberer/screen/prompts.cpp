/*
 * Asks questions on one console line each and returns the answers: a number, a file name, or yes
 * or no. The number and file questions write a framed prompt, take the cursor's place after it as
 * the start of the answer field, run the field editor there and test the text it gives back,
 * beeping and editing again until the test passes. The editor works on a fixed buffer of 255
 * places and shows a window of it that follows the cursor. The yes or no question reads keys
 * directly, without the editor.
 */
#include "numberer/screen/prompts.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <limits>

#include "numberer/base/filenames.hpp"
#include "numberer/base/files.hpp"

namespace numberer {

namespace {

// The editing cursor covers scan lines 1 to 6; the shape before comes back
// however the editing ends.
class EditingCursor {
public:
    // The old shape is read in the initializer list, before the body changes it; the destructor
    // depends on that order.
    explicit EditingCursor(pc::Display& display)
        : display_(display), start_(display.cursorStart()), end_(display.cursorEnd()) {
        display_.setCursorShape(1, 6);
    }
    ~EditingCursor() { display_.setCursorShape(start_, end_); }
    EditingCursor(const EditingCursor&) = delete;
    EditingCursor& operator=(const EditingCursor&) = delete;

private:
    pc::Display& display_;
    int start_, end_;
};

// Edits one text in place. Places count from 1, and the window first_ to last_ is moved only by
// draw(), so between drawings the cursor may lie outside it.
class FieldEditor {
public:
    FieldEditor(Console& console, std::string_view text, int column, int row, int width,
                std::string_view allowed)
        : console_(console), column_(column), row_(row), width_(std::clamp(width, 1, fieldPlaces)) {
        setBuffer(text);
        if (allowed.empty()) {
            for (int c = 32; c <= 255; ++c) allowed_.set(static_cast<std::size_t>(c));
        } else {
            for (const char c : allowed) allowed_.set(static_cast<std::uint8_t>(c));
        }
        last_ = width_;
    }

    // Edits until Enter or Esc; true when the answer was accepted.
    bool run() {
        draw();
        while (!done_) {
            const bool redraw = handle(console_.ReadKey());
            // While more keys wait the drawing is skipped, so a burst of typed keys is not slowed
            // by the screen. The window stays put for those keys too.
            if (redraw && !console_.machine().keyWaiting()) draw();
        }
        return !cancelled_;
    }

    // Places past the text become blanks, and text past place 255 is dropped.
    void setBuffer(std::string_view text) {
        buffer_.fill(' ');
        const std::size_t n = std::min<std::size_t>(text.size(), fieldPlaces);
        std::copy_n(text.begin(), n, buffer_.begin() + 1);
    }

    // The buffer up to its last non-blank place.
    std::string text() const {
        const int end = lastNonBlank();
        return std::string(buffer_.begin() + 1, buffer_.begin() + 1 + end);
    }

    // Shows the text from place 1, wherever the window stood, and covers the reverse video of the
    // editing.
    void showFinal(bool keepShown) {
        console_.GotoXY(column_, row_);
        console_.NormalVideo();
        if (keepShown)
            console_.WriteClipped(std::string(buffer_.begin() + 1, buffer_.begin() + 1 + width_));
        else
            console_.WriteClipped(std::string(static_cast<std::size_t>(width_), ' '));
        console_.Touch();
    }

private:
    void draw() {
        if (cursor_ < first_) {
            first_ = cursor_;
            last_ = std::min(first_ + width_ - 1, fieldPlaces);
        } else if (cursor_ > last_) {
            // The window moves just far enough to take in the cursor: with width 38 and the cursor
            // on place 41, it becomes places 4 to 41.
            last_ = cursor_;
            first_ = std::max(last_ - width_ + 1, 1);
        }
        console_.GotoXY(column_, row_);
        console_.ReverseVideo();
        console_.WriteClipped(std::string(buffer_.begin() + first_, buffer_.begin() + last_ + 1));
        console_.NormalVideo();
        console_.GotoXY(column_ + (cursor_ - first_), row_);
        console_.Touch();
    }

    // Gives 0 for a blank buffer, which makes text() empty and lets End go to place 1.
    int lastNonBlank() const {
        for (int place = fieldPlaces; place >= 1; --place)
            if (buffer_[static_cast<std::size_t>(place)] != ' ') return place;
        return 0;
    }

    // The first typed character or Backspace replaces the offered text.
    void clearOnFirstEdit() {
        if (!firstEdit_) return;
        firstEdit_ = false;
        buffer_.fill(' ');
        cursor_ = 1;
        // Drawing with the cursor on place 1 brings a scrolled window back to the start. Otherwise
        // the next character would move the cursor to place 2 and the window could start there,
        // hiding what was typed.
        draw();
    }

    void deleteAt(int place) {
        std::copy(buffer_.begin() + place + 1, buffer_.end(), buffer_.begin() + place);
        buffer_[fieldPlaces] = ' ';
    }

    void type(char c) {
        // Clearing comes before the test for a full field, so an offered text of 255 characters
        // can still be replaced by typing.
        clearOnFirstEdit();
        // A full field takes no more: nothing typed may push out the last
        // place or land on the character just typed there.
        if (insert_ ? buffer_[fieldPlaces] != ' ' : pinned_) {
            console_.Beep();
            return;
        }
        // Places cursor_ to 254 move up by one, copied from the back because the ranges overlap.
        // The test above made sure that place 255 is blank, so no character is lost.
        if (insert_)
            std::copy_backward(buffer_.begin() + cursor_, buffer_.end() - 1, buffer_.end());
        buffer_[static_cast<std::size_t>(cursor_)] = c;
        // Set before the cursor moves: a character typed on place 254 leaves place 255 open, while
        // one typed on 255 closes it to further overwriting.
        pinned_ = cursor_ == fieldPlaces;
        cursor_ = std::min(cursor_ + 1, fieldPlaces);
    }

    // One key; false when the field is not to be drawn again after it.
    bool handle(pc::KeyEvent key) {
        // A control or extended key releases the pin, so after moving Left and Right back onto
        // place 255 its character can be overwritten.
        if (key.extended() || key.ascii < 32) pinned_ = false;
        if (key.extended()) return handleExtended(key.scan);
        switch (key.ascii) {
        case keyEnter: done_ = true; return false;
        case keyEsc: done_ = cancelled_ = true; return false;
        case keyBackspace:
            // On a fresh field this empties the whole text and leaves the cursor on place 1, so
            // nothing more is deleted.
            clearOnFirstEdit();
            if (cursor_ > 1) {
                --cursor_;
                deleteAt(cursor_);
            }
            return true;
        default:
            // Control characters beep, but a printable character outside the allowed set is
            // dropped silently and leaves the offered text waiting to be replaced.
            if (key.ascii < 32)
                console_.Beep();
            else if (allowed_.test(key.ascii))
                type(static_cast<char>(key.ascii));
            return true;
        }
    }

    // Keys that clear firstEdit_ keep the offered text for editing: Right then 5 turns 100 into
    // 1500. Ctrl-arrows, F9 and unknown keys leave the flag set, so Ctrl-Right then 9 turns 123
    // into 9.
    bool handleExtended(std::uint8_t code) {
        switch (code) {
        case pc::scan::Home:
            firstEdit_ = false;
            cursor_ = 1;
            break;
        case pc::scan::End:
            firstEdit_ = false;
            cursor_ = 1;
            // Drawing at place 1 first resets the window, so it ends up the same wherever it stood
            // before: from the start if the end fits, otherwise ending at the cursor.
            draw();
            cursor_ = std::min(lastNonBlank() + 1, fieldPlaces);
            break;
        case pc::scan::Left:
            firstEdit_ = false;
            cursor_ = std::max(cursor_ - 1, 1);
            break;
        case pc::scan::Right:
            firstEdit_ = false;
            cursor_ = std::min(cursor_ + 1, fieldPlaces);
            break;
        case pc::scan::CtrlLeft: cursor_ = std::max(cursor_ - 8, 1); break;
        case pc::scan::CtrlRight: cursor_ = std::min(cursor_ + 8, fieldPlaces); break;
        case pc::scan::Ins:
            firstEdit_ = false;
            insert_ = !insert_;
            return false;
        case pc::scan::Del:
            firstEdit_ = false;
            deleteAt(cursor_);
            break;
        case pc::scan::F9:
            // Swaps the two places before the cursor: 123 with the cursor on place 4 becomes 132.
            // From place 2 the swap would reach the unused element 0.
            if (cursor_ > 2)
                std::swap(buffer_[static_cast<std::size_t>(cursor_ - 2)],
                          buffer_[static_cast<std::size_t>(cursor_ - 1)]);
            break;
        default: console_.Beep(); break;
        }
        return true;
    }

    Console& console_;
    int column_, row_, width_;
    std::array<char, fieldPlaces + 1> buffer_{};  // places 1..255; [0] unused
    std::bitset<256> allowed_;
    int cursor_ = 1, first_ = 1, last_ = 1;
    bool insert_ = true, firstEdit_ = true, done_ = false, cancelled_ = false;
    // The last character typed went to place 255, where the cursor stays.
    bool pinned_ = false;
};

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The file error of a name, on the row where a run shows its file error;
// an empty message clears it.
void ShowNameError(Console& console, std::string_view message) {
    const int column = console.WhereX();
    const int row = console.WhereY();
    console.NormalVideo();
    console.GotoXY(1, nameErrorRow);
    console.ClearToEndOfLine();
    console.WriteClipped(message);
    console.GotoXY(column, row);
    console.Touch();
}

}  // namespace

std::string FormatPrompt(std::string_view text) {
    while (!text.empty() && isBlankOrTab(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
    // Cut after trimming, so blanks in front do not use up the 36 characters.
    if (text.size() > static_cast<std::size_t>(maxPromptText)) text = text.substr(0, maxPromptText);
    std::string line = " ";
    if (!text.empty()) {
        line.append(text);
        line.push_back(' ');
    }
    // The line holds at most 38 characters here (36 and two blanks), so this only ever pads and
    // leaves at least one dash.
    line.resize(promptWidth - 1, '-');
    line.push_back(' ');
    return line;
}

void WritePrompt(Console& console, std::string_view text) {
    console.NormalVideo();
    console.Write(FormatPrompt(text));
    console.Touch();
}

std::string EditField(Console& console, std::string_view text, int column, int row, int width,
                      std::string_view allowed, bool keepShown) {
    EditingCursor cursor(console.machine().display());
    FieldEditor editor(console, text, column, row, width, allowed);
    // A string of its own, because a caller may pass a view of the very string it assigns the
    // result to, as AskNumber does.
    std::string result;
    if (editor.run()) {
        result = editor.text();
    } else {
        // Esc returns the text as passed, with its trailing blanks and whatever lies past place
        // 255; the buffer is reloaded only for the final showing.
        result.assign(text);
        editor.setBuffer(text);
    }
    editor.showFinal(keepShown);
    return result;
}

// On failure value is left as it was.
bool ParseNumber(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    // The magnitude is gathered without its sign, so the negative limit is one higher: 2147483648
    // against 2147483647. It needs 64 bits, as the smallest 32-bit number has no 32-bit positive
    // counterpart.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Testing after each digit keeps the magnitude small enough that the next multiplication
        // cannot overflow, however long the text is.
        if (magnitude > limit) return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t AskNumber(Console& console, std::string_view prompt, std::int32_t defaultValue) {
    WritePrompt(console, prompt);
    const int column = console.WhereX();
    const int row = console.WhereY();
    // On 80 columns with the field starting at 41 this gives 38, columns 41 to 78.
    const int width = console.ScreenWidth() - column - 1;
    std::string text = std::to_string(defaultValue);
    std::int32_t value = 0;
    for (;;) {
        // A refused answer is offered again in place of the default, so Esc in the next round
        // gives back the refused text and beeps again.
        text = EditField(console, text, column, row, width, numberCharacters, false);
        if (ParseNumber(text, value)) break;
        console.Beep();
    }
    // The field was left blank, so the number is written in its plain form: 007 shows as 7.
    console.GotoXY(column, row);
    console.WriteLine(std::to_string(value));
    console.Touch();
    return value;
}

std::string AskFileName(Console& console, std::string_view prompt, bool mustExist,
                        std::string& name) {
    const int startColumn = console.WhereX();
    const int startRow = console.WhereY();
    bool shownError = false;
    for (;;) {
        console.GotoXY(startColumn, startRow);
        console.NormalVideo();
        console.ClearToEndOfLine();
        WritePrompt(console, prompt);
        const int column = console.WhereX();
        const int row = console.WhereY();
        const std::string edited =
            EditField(console, name, column, row, console.ScreenWidth() - column - 1, {}, true);
        const ExpandedName expanded = ExpandFileName(edited);
        // Stored even when the answer is then refused, so the next round offers the expanded name
        // to complete.
        name = expanded.fullName;
        // A name as long as the field, or a full name as long as a name may
        // be, may have lost its end: it could name another file.
        const bool tooLong = edited.size() >= static_cast<std::size_t>(fieldPlaces) ||
                             name.size() >= maxFileNameLength;
        if (tooLong) {
            const FileError error = MakeFileError(
                mustExist ? FileOperation::open : FileOperation::create, ENAMETOOLONG, name);
            ShowNameError(console, error.message);
            shownError = true;
        } else if (expanded.valid && (!mustExist || FileExists(name))) {
            break;
        }
        console.Beep();
    }
    // The error stays through further refused answers and is cleared once a good one ends the
    // loop.
    if (shownError) ShowNameError(console, {});
    // The field shows the answer as edited, so the line is written anew with the full name.
    console.GotoXY(startColumn, startRow);
    console.ClearToEndOfLine();
    WritePrompt(console, prompt);
    console.WriteLine(name);
    console.Touch();
    return name;
}

bool AskYesNo(Console& console, std::string_view prompt) {
    WritePrompt(console, prompt);
    for (;;) {
        const pc::KeyEvent key = console.ReadKey();
        // Lower case is folded first, so the letter shown is a capital whichever was typed.
        const char letter = key.ascii == 'y'   ? 'Y'
                            : key.ascii == 'n' ? 'N'
                                               : static_cast<char>(key.ascii);
        if (letter == 'Y' || letter == 'N') {
            console.WriteLine(std::string(1, letter));
            console.Touch();
            return letter == 'Y';
        }
    }
}

}  // namespace numberer
