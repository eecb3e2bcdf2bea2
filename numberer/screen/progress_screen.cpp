/*
 * Draws the progress box in the top left of the screen and keeps its fields up to date while a
 * pass runs. Outside a hold, numbers and text go straight to the console. BeginHold copies the
 * screen; from then on they change only the copy, and numbers wait as plain values until their
 * digits are needed. TickSlowly, once enough time has gone by, and EndHold draw the changed
 * stretches. DrawTemplate bypasses the copy, so it belongs before BeginHold.
 */
#include "numberer/screen/progress_screen.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/model/clock.hpp"

namespace numberer {

namespace {

constexpr char boxH = '\xCD', boxV = '\xBA', shade = '\xB0';

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Each row is 39 characters, in the first 1 + 12 + 1 + 11 + 1 + 12 + 1; idleMessage has to be 24
// long for the right border to line up.
std::array<std::string, 8> TemplateRows() {
    const std::string bar12 = Repeat(boxH, 12), shade12 = Repeat(shade, 12);
    const std::string shade5 = Repeat(shade, 5), blank12 = Repeat(' ', 12);
    const std::string v(1, boxV);
    return {
        "\xC9" + bar12 + "\xCB" + Repeat(boxH, 11) + "\xCB" + bar12 + "\xBB",
        v + shade12 + v + "Pass :" + shade5 + v + "Symbol:" + shade5 + v,
        "\xCC" + bar12 + "\xB9" + "Line :" + shade5 + v + shade12 + v,
        v + shade12 + "\xCC" + Repeat(boxH, 11) + "\xCA" + bar12 + "\xB9",
        v + blank12 + v + "Error:" + shade5 + " " + shade12 + v,
        v + blank12 + v + Repeat(' ', 24) + v,
        v + blank12 + v + std::string(idleMessage) + v,
        "\xC8" + bar12 + "\xCA" + Repeat(boxH, 24) + "\xBC",
    };
}

}  // namespace

void ProgressScreen::DrawTemplate() {
    if (console_ == nullptr) return;
    console_->NormalVideo();
    const std::array<std::string, 8> rows = TemplateRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        console_->GotoXY(1, static_cast<int>(i) + 1);
        console_->WriteClipped(rows[i]);
    }
    console_->Touch();
}

namespace {

// The characters std::to_chars gives the number.
std::size_t DecimalLength(std::int64_t number) {
    // Unsigned subtraction, because the lowest int64 has no positive counterpart in the signed
    // type. A negative length starts at 2, for the sign and first digit: -120 gives 2, then 3,
    // then 4.
    std::uint64_t magnitude =
        number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    std::size_t length = number < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++length;
    }
    return length;
}

}  // namespace

// Right-aligns the number in width cells but writes only the first n, so a field cut by the screen
// edge loses its last digits: 42 in width 5 with n = 4 shows just the 4. The width must not be
// below the number's length, or the unsigned blanks would wrap round.
void ProgressScreen::PutDigits(char* cells, std::size_t n, std::size_t width, std::int64_t number) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits.data());
    const std::size_t blanks = width - length;
    for (std::size_t i = 0; i < n; ++i) cells[i] = i < blanks ? ' ' : digits[i - blanks];
}

void ProgressScreen::ShowNumber(ScreenField field, std::int64_t number) {
    if (console_ == nullptr) return;
    // A number longer than its field is not cut but runs on to the right: 123456 in a field of 5
    // takes 6 cells. The longest int64 has 20 characters, so width stays within the 32 cells
    // below.
    const std::size_t length = DecimalLength(number);
    const std::size_t width =
        std::max(length, std::min<std::size_t>(static_cast<std::size_t>(field.width), 32));
    if (held_) {
        // Its cells as Held takes them; the digits wait.
        console_->NormalVideo();
        const int row = std::clamp(field.row, 1, heldHeight_) - 1;
        const int column = std::clamp(field.column, 1, heldWidth_) - 1;
        const std::size_t n = std::min(width, static_cast<std::size_t>(heldWidth_ - column));
        // A waiting number is dropped only if the new one starts in the same cell and covers it.
        // After 123456 in a field of 5, a 7 covers five of the six cells; the old digits must be
        // written first, so that the final 6 stays as in direct drawing.
        WaitingNumber* slot = nullptr;
        for (WaitingNumber& w : waiting_)
            if (w.waiting && w.row == row && w.column == column && w.n <= n) slot = &w;
        // Covered whole by this one, the number waiting there is never seen.
        if (slot) slot->waiting = false;
        // Older digits under the new number go in now. Waiting numbers therefore never share a
        // cell, and the order in which they are written later does not matter.
        PutWaiting(row, column, n);
        if (!slot) {
            for (WaitingNumber& w : waiting_)
                if (!w.waiting) slot = &w;
            if (!slot) {
                // No room: the first one goes into its cells.
                PutWaiting(waiting_[0].row, waiting_[0].column, 1);
                slot = &waiting_[0];
            }
        }
        *slot = {true, row, column, width, n, number};
        anyWaiting_ = true;
        const std::size_t at = static_cast<std::size_t>(row * heldColumns + column);
        std::memset(attributes_.data() + at, normalVideo, n);
        Span& span = changedSpans_[static_cast<std::size_t>(row)];
        span.first = std::min(span.first, column);
        span.end = std::max(span.end, column + static_cast<int>(n));
        cursorRow_ = row;
        cursorColumn_ = std::min(column + static_cast<int>(n), heldWidth_ - 1);
        changed_ = true;
        return;
    }
    std::array<char, 32> cells;
    PutDigits(cells.data(), width, width, number);
    Put(field, {cells.data(), width});
}

void ProgressScreen::PutWaiting(int row, int column, std::size_t n) {
    if (!anyWaiting_) return;
    bool left = false;
    for (WaitingNumber& w : waiting_) {
        if (!w.waiting) continue;
        // A negative row writes out every waiting number. Otherwise the stretches are compared
        // with their ends excluded: one in columns 20 to 24 is left waiting by a write that starts
        // at 25.
        if (row < 0 || (w.row == row && w.column < column + static_cast<int>(n) &&
                        column < w.column + static_cast<int>(w.n))) {
            PutDigits(characters_.data() + static_cast<std::size_t>(w.row * heldColumns + w.column),
                      w.n, w.width, w.number);
            w.waiting = false;
        } else {
            left = true;
        }
    }
    anyWaiting_ = left;
}

void ProgressScreen::ShowText(ScreenField field, std::string_view text) {
    if (console_ == nullptr) return;
    const std::size_t width = std::min<std::size_t>(static_cast<std::size_t>(field.width), 80);
    const std::size_t shown = std::min(text.size(), width);
    if (held_) {
        std::size_t n;
        // Held writes out waiting digits under the field first, so the text copied afterwards
        // lands on top of them.
        char* cells = Held(field, width, n);
        const std::size_t copied = std::min(shown, n);
        std::copy_n(text.begin(), copied, cells);
        std::fill(cells + copied, cells + n, ' ');
        return;
    }
    std::array<char, 80> cells;
    std::copy_n(text.begin(), shown, cells.begin());
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(shown),
              cells.begin() + static_cast<std::ptrdiff_t>(width), ' ');
    Put(field, {cells.data(), width});
}

void ProgressScreen::Put(ScreenField field, std::string_view cells) {
    console_->NormalVideo();
    console_->GotoXY(field.column, field.row);
    console_->WriteClipped(cells);
}

// Marks n cells as changed and returns where they start; the caller has to fill all n. On 80
// columns a field of 5 at column 78 gets n = 3. Rows lie heldColumns apart in the copy even on a
// narrower screen.
char* ProgressScreen::Held(ScreenField field, std::size_t width, std::size_t& n) {
    console_->NormalVideo();
    // As GotoXY brings the place into the screen and WriteClipped stops at
    // the end of the row.
    const int row = std::clamp(field.row, 1, heldHeight_) - 1;
    const int column = std::clamp(field.column, 1, heldWidth_) - 1;
    n = std::min(width, static_cast<std::size_t>(heldWidth_ - column));
    PutWaiting(row, column, n);
    const std::size_t at = static_cast<std::size_t>(row * heldColumns + column);
    std::memset(attributes_.data() + at, normalVideo, n);
    Span& span = changedSpans_[static_cast<std::size_t>(row)];
    span.first = std::min(span.first, column);
    span.end = std::max(span.end, column + static_cast<int>(n));
    cursorRow_ = row;
    cursorColumn_ = std::min(column + static_cast<int>(n), heldWidth_ - 1);
    changed_ = true;
    return characters_.data() + at;
}

std::int64_t ProgressScreen::Moment() {
    const pc::DateTime now = console_->machine().now();
    return pc::julianDay(now.year, now.month, now.day) * 8640000 +
           ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
}

void ProgressScreen::BeginHold() {
    // Only the text screen the template is drawn on is held.
    if (console_ == nullptr || held_ || console_->ScreenWidth() > heldColumns ||
        console_->ScreenHeight() > heldRows)
        return;
    held_ = true;
    changed_ = false;
    // No pass changes the screen's mode, and nothing but this draws on it
    // while a pass runs.
    heldWidth_ = console_->ScreenWidth();
    heldHeight_ = console_->ScreenHeight();
    const pc::Display& display = console_->machine().display();
    // The whole screen is copied because a changed stretch can include cells between two fields,
    // which DrawHeld draws as well.
    for (int row = 0; row < heldHeight_; ++row) {
        for (int column = 0; column < heldWidth_; ++column) {
            const pc::Cell cell = display.cell(row, column);
            const std::size_t at = static_cast<std::size_t>(row * heldColumns + column);
            characters_[at] = static_cast<char>(cell.ch);
            attributes_[at] = cell.attr;
        }
    }
    changedSpans_.fill({});
    linesToClock_ = linesPerClock;
    drawnAt_ = Moment();
}

void ProgressScreen::EndHold() {
    if (!held_) return;
    DrawHeld();
    held_ = false;
}

void ProgressScreen::TickSlowly() {
    linesToClock_ = linesPerClock;
    const std::int64_t now = Moment();
    // Two hundredths apart, or a clock set back.
    if (now - drawnAt_ >= 2 || now < drawnAt_) {
        DrawHeld();
        drawnAt_ = now;
    }
}

void ProgressScreen::DrawHeld() {
    if (!changed_) return;
    changed_ = false;
    // Has to come before the cells are drawn, as characters_ still holds the old ones where a
    // number waits. A number put in waiting also sets changed_, so the early return above leaves
    // none behind.
    PutWaiting(-1, 0, 0);
    // The cells of the changed stretch of every row: those the pass did not
    // write are drawn as they were.
    pc::Display& display = console_->machine().display();
    for (int row = 0; row < heldHeight_; ++row) {
        Span& span = changedSpans_[static_cast<std::size_t>(row)];
        for (int column = span.first; column < span.end; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * heldColumns + column);
            display.put(row, column, static_cast<std::uint8_t>(characters_[at]), attributes_[at]);
        }
        span = {};
    }
    console_->GotoXY(cursorColumn_ + 1, cursorRow_ + 1);
}

}  // namespace numberer
