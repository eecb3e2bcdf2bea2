// Screens in test failures. A Screen is one text screen in the form the
// script back end writes it (pc::snapshotText): a header line "--- screen
// MODE cursor ROW,COLUMN shape START-END [hidden] beeps N", then the rows in
// UTF-8 without their trailing blanks. The matchers below print the whole
// screen, rows numbered, beside what they expected when they fail:
//
//   EXPECT_THAT(screen, Shows("Undefined Symbol"));
//   EXPECT_THAT(screen, RowIs(12, "answer"));
//   EXPECT_THAT(screen, IsScreenFile("numberer/screens/title.txt"));
//
// An expected screen file holds a screen in the same form; it is found under
// PORT_SOURCE_DIR, which the test builds define. Run the tests with
// PCPORT_UPDATE_SCREENS=1 to write the actual screens into the files that
// differ (the test still fails, so that the new file is looked at).
#pragma once
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef PORT_SOURCE_DIR
#error "screen_matchers.hpp finds its screen files through PORT_SOURCE_DIR"
#endif

namespace testing_support {

class Screen {
public:
    Screen() = default;
    // One snapshot: its header line and its rows (a following snapshot
    // would be read as rows: pass one at a time).
    explicit Screen(const std::string& snapshot) {
        std::istringstream in(snapshot);
        std::getline(in, header_);
        for (std::string row; std::getline(in, row);)
            rows_.push_back(TrimmedRight(row));
    }

    bool empty() const { return header_.empty() && rows_.empty(); }
    const std::string& header() const { return header_; }
    const std::vector<std::string>& rows() const { return rows_; }
    // The header and the rows, each ended by a line feed.
    std::string text() const {
        std::string all = header_ + "\n";
        for (const std::string& row : rows_)
            all += row + "\n";
        return all;
    }
    // Row r, counted from 1; empty past the last.
    std::string row(int r) const {
        return r >= 1 && r <= static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(r - 1)]
                                                             : std::string();
    }
    // The glyphs of row r from a column (both counted from 1) on, width of
    // them, blanks past the end of the row.
    std::string cells(int r, int column, int width) const {
        const std::vector<std::string> glyphs = Glyphs(row(r));
        std::string out;
        for (int c = column; c < column + width; ++c)
            out += c >= 1 && c <= static_cast<int>(glyphs.size()) ? glyphs[static_cast<std::size_t>(c - 1)]
                                                                  : std::string(" ");
        return out;
    }
    // The header's "cursor ROW,COLUMN", or "" when it has none.
    std::string cursor() const {
        const std::size_t at = header_.find(" cursor ");
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + 8;
        return header_.substr(start, header_.find(' ', start) - start);
    }

    // UTF-8 text split into its characters.
    static std::vector<std::string> Glyphs(const std::string& text) {
        std::vector<std::string> glyphs;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            glyphs.push_back(text.substr(i, length));
            i += length;
        }
        return glyphs;
    }
    static std::string TrimmedRight(std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

private:
    std::string header_;
    std::vector<std::string> rows_;
};

// The screen on lines of its own: the header, then the rows numbered.
inline std::ostream& operator<<(std::ostream& os, const Screen& screen) {
    os << "\n     " << screen.header() << "\n";
    for (std::size_t r = 0; r < screen.rows().size(); ++r) {
        std::string number = std::to_string(r + 1);
        os << std::string(4 - number.size(), ' ') << number << "|" << screen.rows()[r] << "\n";
    }
    return os;
}

namespace screen_matching {

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Shared by the matchers: a description, and the test on the screen that
// explains a mismatch.
class ScreenMatcher : public ::testing::MatcherInterface<const Screen&> {
public:
    void DescribeNegationTo(std::ostream* os) const override {
        *os << "not (";
        DescribeTo(os);
        *os << ")";
    }
};

class ShowsMatcher : public ScreenMatcher {
public:
    explicit ShowsMatcher(std::string text) : text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const override {
        std::string rows = "\n";
        for (const std::string& row : screen.rows())
            rows += row + "\n";
        return rows.find(text_) != std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "shows " << Quoted(text_); }

private:
    std::string text_;
};

class RowMatcher : public ScreenMatcher {
public:
    RowMatcher(int row, std::string text) : row_(row), text_(Screen::TrimmedRight(std::move(text))) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const override {
        const std::string actual = screen.row(row_);
        *listener << "whose row " << row_ << " reads " << Quoted(actual);
        return actual == text_;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "has row " << row_ << " reading " << Quoted(text_);
    }

private:
    int row_;
    std::string text_;
};

class CellsMatcher : public ScreenMatcher {
public:
    CellsMatcher(int row, int column, int width, std::string text)
        : row_(row), column_(column), width_(width), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const override {
        const std::string actual = screen.cells(row_, column_, width_);
        *listener << "where they read " << Quoted(actual);
        return actual == text_;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "has " << Quoted(text_) << " in row " << row_ << ", columns " << column_ << " to "
            << column_ + width_ - 1;
    }

private:
    int row_, column_, width_;
    std::string text_;
};

class CursorMatcher : public ScreenMatcher {
public:
    CursorMatcher(int row, int column) : cursor_(std::to_string(row) + "," + std::to_string(column)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const override {
        *listener << "whose cursor is at " << screen.cursor();
        return screen.cursor() == cursor_;
    }
    void DescribeTo(std::ostream* os) const override { *os << "has the cursor at " << cursor_; }

private:
    std::string cursor_;
};

// Placeholders of a screen file and the texts they stand for in this run.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

inline std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class FileMatcher : public ScreenMatcher {
public:
    FileMatcher(std::string name, Substitutions substitutions)
        : name_(std::move(name)), substitutions_(std::move(substitutions)) {
        std::ifstream in(Path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        found_ = in.is_open();
        std::string expected = text.str();
        for (const auto& [placeholder, value] : substitutions_)
            expected = ReplacedAll(expected, placeholder, value);
        expected_ = Screen(expected);
    }
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const override {
        if (found_ && Same(screen))
            return true;
        if (!found_)
            *listener << "(the file cannot be read)";
        else
            Explain(screen, *listener);
        if (std::getenv("PCPORT_UPDATE_SCREENS") != nullptr) {
            std::string text = screen.text();
            for (const auto& [placeholder, value] : substitutions_)
                text = ReplacedAll(text, value, placeholder);
            std::ofstream(Path(), std::ios::binary | std::ios::trunc) << text;
            *listener << "\n(the file now holds the actual screen)";
        }
        return false;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "is the screen of " << name_ << ":" << expected_;
    }

private:
    std::string Path() const { return std::string(PORT_SOURCE_DIR) + "/" + name_; }
    std::size_t RowCount(const Screen& screen) const {
        return std::max(expected_.rows().size(), screen.rows().size());
    }
    // Blank rows missing at the end of the file count as blank rows.
    bool Same(const Screen& screen) const {
        if (screen.header() != expected_.header())
            return false;
        for (std::size_t r = 1; r <= RowCount(screen); ++r)
            if (screen.row(static_cast<int>(r)) != expected_.row(static_cast<int>(r)))
                return false;
        return true;
    }

    // The lines that differ, the expected one above the actual one.
    void Explain(const Screen& screen, ::testing::MatchResultListener& listener) const {
        listener << "which differs from it in these lines:";
        auto line = [&](const std::string& label, const std::string& expected, const std::string& actual) {
            if (expected != actual)
                listener << "\n  " << label << " expected: " << Quoted(expected) << "\n  "
                         << std::string(label.size(), ' ') << "   actual: " << Quoted(actual);
        };
        line("header", expected_.header(), screen.header());
        for (std::size_t r = 1; r <= RowCount(screen); ++r) {
            std::string label = "row " + std::to_string(r);
            label.resize(6, ' ');
            line(label, expected_.row(static_cast<int>(r)), screen.row(static_cast<int>(r)));
        }
    }

    std::string name_;
    Substitutions substitutions_;
    bool found_ = false;
    Screen expected_;
};

}  // namespace screen_matching

// The text somewhere in the rows. A text with line feeds spans rows; a line
// feed first or last marks the start or the end of a row.
inline ::testing::Matcher<const Screen&> Shows(std::string text) {
    return ::testing::MakeMatcher(new screen_matching::ShowsMatcher(std::move(text)));
}
// Row r (from 1) is the text followed by blanks only.
inline ::testing::Matcher<const Screen&> RowIs(int row, std::string text) {
    return ::testing::MakeMatcher(new screen_matching::RowMatcher(row, std::move(text)));
}
// The width glyphs of row r from a column on (both from 1) are the text.
inline ::testing::Matcher<const Screen&> CellsAre(int row, int column, int width, std::string text) {
    return ::testing::MakeMatcher(new screen_matching::CellsMatcher(row, column, width, std::move(text)));
}
// The same for the glyphs of the text.
inline ::testing::Matcher<const Screen&> CellsAre(int row, int column, std::string text) {
    const int width = static_cast<int>(Screen::Glyphs(text).size());
    return CellsAre(row, column, width, std::move(text));
}
// The cursor at row r, column c (from 1).
inline ::testing::Matcher<const Screen&> CursorAt(int row, int column) {
    return ::testing::MakeMatcher(new screen_matching::CursorMatcher(row, column));
}
// The whole screen, header included, is the one in the file (a path below
// PORT_SOURCE_DIR), once every placeholder there is replaced by its text.
inline ::testing::Matcher<const Screen&> IsScreenFile(std::string name,
                                                      screen_matching::Substitutions substitutions = {}) {
    return ::testing::MakeMatcher(new screen_matching::FileMatcher(std::move(name), std::move(substitutions)));
}

}  // namespace testing_support
