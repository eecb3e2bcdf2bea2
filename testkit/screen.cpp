/*
 * Turns the text of a screen snapshot into a header line and rows that checks can query, and back
 * into text. A whole log goes through snapshots(), which cuts it at its markers and hands each
 * piece to the constructor; a live display reaches the same constructor through of(). Rows are
 * stored without trailing blanks, so lookups outside them give empty text or blanks instead of
 * failing.
 */
#include "testkit/screen.hpp"

#include <sstream>

#include "platform/model/display.hpp"
#include "platform/script/script_backend.hpp"

namespace testkit {

Screen::Screen(const std::string& snapshot) {
    std::istringstream in(snapshot);
    std::getline(in, header_);
    // The final line feed adds no row, but empty lines count: "Hello\n\n" after the header gives
    // the rows "Hello" and "".
    for (std::string row; std::getline(in, row);) rows_.push_back(TrimmedRight(row));
}

Screen Screen::of(const pc::Display& display, int tones) {
    return Screen(pc::snapshotText(display, tones));
}

std::string Screen::text() const {
    std::string all = header_ + "\n";
    for (const std::string& row : rows_) all += row + "\n";
    return all;
}

std::string Screen::row(int r) const {
    return r >= 1 && r <= static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(r - 1)]
                                                         : std::string();
}

std::vector<std::string> Screen::shownRows() const {
    std::vector<std::string> shown = rows_;
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    return shown;
}

std::string Screen::cells(int r, int column, int width) const {
    const std::vector<std::string> glyphs = Glyphs(row(r));
    std::string out;
    for (int c = column; c < column + width; ++c)
        out += c >= 1 && c <= static_cast<int>(glyphs.size())
                   ? glyphs[static_cast<std::size_t>(c - 1)]
                   : std::string(" ");
    return out;
}

std::string Screen::cursor() const {
    const std::size_t at = header_.find(" cursor ");
    if (at == std::string::npos) return {};
    // Skips the 8 characters of " cursor ", so " cursor 2,1 shape" yields "2,1"; with no blank
    // after it, substr runs to the header's end.
    const std::size_t start = at + 8;
    return header_.substr(start, header_.find(' ', start) - start);
}

std::vector<std::string> Screen::Glyphs(const std::string& text) {
    std::vector<std::string> glyphs;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone sets the length: 0xE2 takes three bytes. substr shortens a character
        // cut off at the end.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        glyphs.push_back(text.substr(i, length));
        i += length;
    }
    return glyphs;
}

std::string Screen::TrimmedRight(std::string text) {
    // For all-blank text npos + 1 wraps to 0, which erases everything.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::ostream& operator<<(std::ostream& os, const Screen& screen) {
    os << "\n     " << screen.header() << "\n";
    for (std::size_t r = 0; r < screen.rows().size(); ++r) {
        std::string number = std::to_string(r + 1);
        os << std::string(4 - number.size(), ' ') << number << "|" << screen.rows()[r] << "\n";
    }
    return os;
}

std::vector<Screen> snapshots(const std::string& screens) {
    std::vector<Screen> all;
    for (std::size_t at = screens.find("--- screen"); at != std::string::npos;) {
        const std::size_t next = screens.find("--- screen", at + 1);
        // The last snapshot has no marker after it, so npos as length takes the rest.
        all.emplace_back(screens.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return all;
}

Screen lastScreen(const std::string& screens) {
    const std::vector<Screen> all = snapshots(screens);
    return all.empty() ? Screen() : all.back();
}

}  // namespace testkit
