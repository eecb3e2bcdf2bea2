// GoogleTest matchers of a Screen (screen.hpp) and of a ScreenLog. A failing
// check prints the whole screen, rows numbered, beside what it expected:
//
//   EXPECT_THAT(screen, Shows("Undefined Symbol"));
//   EXPECT_THAT(screen, RowIs(12, "answer"));
//   EXPECT_THAT(screen, RowIs(3, ::testing::StartsWith("Pmt")));
//   EXPECT_THAT(screen, IsScreenFile("numberer/screen/screens/title.txt"));
//
// An expected screen file holds a screen in the form of a snapshot; it is
// found under PORT_SOURCE_DIR, which the test builds define. Run the tests
// with PORT_UPDATE_SCREENS=1 to write the actual screens into the files that
// differ: the test still fails, so that the new file is looked at.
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

#include "testkit/screen.hpp"

#ifndef PORT_SOURCE_DIR
#error "screen_matchers.hpp finds its screen files through PORT_SOURCE_DIR"
#endif

namespace testkit {

namespace screen_matching {

inline std::string Quoted(const std::string& text) { return ::testing::PrintToString(text); }

inline void DescribeRows(std::ostream* out, const std::vector<std::string>& rows) {
    for (const std::string& row : rows) *out << "\n    " << Quoted(row);
}

// Whether `expected` stands in the rows from row `first` (from 1) on.
inline bool RowsStandAt(const Screen& screen, int first, const std::vector<std::string>& expected) {
    if (first < 1 || first - 1 + expected.size() > screen.rows().size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (screen.row(first + static_cast<int>(i)) != expected[i]) return false;
    return true;
}

// Shared by the matchers: the negation of their description.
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
        for (const std::string& row : screen.rows()) rows += row + "\n";
        return rows.find(text_) != std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "shows " << Quoted(text_); }

private:
    std::string text_;
};

class RowMatcher : public ScreenMatcher {
public:
    RowMatcher(int row, ::testing::Matcher<const std::string&> text)
        : row_(row), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
        const std::string actual = screen.row(row_);
        *listener << "whose row " << row_ << " reads " << Quoted(actual);
        return text_.Matches(actual);
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "has a row " << row_ << " that ";
        text_.DescribeTo(os);
    }

private:
    int row_;
    ::testing::Matcher<const std::string&> text_;
};

class CellsMatcher : public ScreenMatcher {
public:
    CellsMatcher(int row, int column, int width, std::string text)
        : row_(row), column_(column), width_(width), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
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

class TextAtMatcher : public ScreenMatcher {
public:
    TextAtMatcher(int row, int column, std::string text)
        : row_(row), column_(column), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
        const std::vector<std::string> glyphs = Screen::Glyphs(screen.row(row_));
        std::string actual;
        for (std::size_t c = static_cast<std::size_t>(std::max(column_, 1) - 1); c < glyphs.size();
             ++c)
            actual += glyphs[c];
        *listener << "which there reads " << Quoted(actual);
        return actual == text_;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "reads " << Quoted(text_) << " from row " << row_ << ", column " << column_ << " on";
    }

private:
    int row_, column_;
    std::string text_;
};

class CursorMatcher : public ScreenMatcher {
public:
    CursorMatcher(int row, int column)
        : cursor_(std::to_string(row) + "," + std::to_string(column)) {}
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
        *listener << "whose cursor is at " << screen.cursor();
        return screen.cursor() == cursor_;
    }
    void DescribeTo(std::ostream* os) const override { *os << "has the cursor at " << cursor_; }

private:
    std::string cursor_;
};

class HasRowMatcher : public ScreenMatcher {
public:
    // times < 0: at least once.
    HasRowMatcher(std::string text, int times) : text_(std::move(text)), times_(times) {}
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
        int n = 0;
        for (const std::string& row : screen.rows()) n += row == text_;
        if (times_ < 0) return n > 0;
        *listener << "which has " << n << " such rows";
        return n == times_;
    }
    void DescribeTo(std::ostream* os) const override {
        if (times_ < 0)
            *os << "has a row that reads " << Quoted(text_);
        else
            *os << "has " << times_ << " rows that read " << Quoted(text_);
    }

private:
    std::string text_;
    int times_;
};

// The rows from `row` on are `rows` (row 0: all of them, up to the last one
// that is not blank), or they stand somewhere one under the other (row -1).
class RowsMatcher : public ScreenMatcher {
public:
    RowsMatcher(int row, std::vector<std::string> rows) : row_(row), rows_(std::move(rows)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const override {
        if (row_ == 0) return screen.shownRows() == rows_;
        if (row_ > 0) return RowsStandAt(screen, row_, rows_);
        for (int first = 1; first <= static_cast<int>(screen.rows().size()); ++first)
            if (RowsStandAt(screen, first, rows_)) return true;
        return false;
    }
    void DescribeTo(std::ostream* os) const override {
        if (row_ == 0)
            *os << "has these rows, and blank ones after them:";
        else if (row_ > 0)
            *os << "has from row " << row_ << " on:";
        else
            *os << "has, one under the other:";
        DescribeRows(os, rows_);
    }

private:
    int row_;
    std::vector<std::string> rows_;
};

// Placeholders of a screen file and the texts they stand for in this run.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

inline std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class FileMatcher : public ScreenMatcher {
public:
    FileMatcher(std::string name, Substitutions substitutions, bool rowsOnly)
        : name_(std::move(name)), substitutions_(std::move(substitutions)), rowsOnly_(rowsOnly) {
        std::ifstream in(Path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        found_ = in.is_open();
        std::string expected = text.str();
        for (const auto& [placeholder, value] : substitutions_)
            expected = ReplacedAll(expected, placeholder, value);
        expected_ = Screen(expected);
    }
    bool MatchAndExplain(const Screen& screen,
                         ::testing::MatchResultListener* listener) const override {
        if (found_ && Same(screen)) return true;
        if (!found_)
            *listener << "(the file cannot be read)";
        else
            Explain(screen, *listener);
        if (const char* update = std::getenv("PORT_UPDATE_SCREENS"); update && *update == '1') {
            std::string text = screen.text();
            for (const auto& [placeholder, value] : substitutions_)
                text = ReplacedAll(text, value, placeholder);
            std::ofstream(Path(), std::ios::binary | std::ios::trunc) << text;
            *listener << "\n(the file now holds the actual screen)";
        }
        return false;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "is the screen of " << name_ << (rowsOnly_ ? " (its rows)" : "") << ":" << expected_;
    }

private:
    std::string Path() const { return std::string(PORT_SOURCE_DIR) + "/" + name_; }
    std::size_t RowCount(const Screen& screen) const {
        return std::max(expected_.rows().size(), screen.rows().size());
    }
    // Blank rows missing at the end of the file count as blank rows.
    bool Same(const Screen& screen) const {
        if (!rowsOnly_ && screen.header() != expected_.header()) return false;
        for (std::size_t r = 1; r <= RowCount(screen); ++r)
            if (screen.row(static_cast<int>(r)) != expected_.row(static_cast<int>(r))) return false;
        return true;
    }

    // The lines that differ, the expected one above the actual one.
    void Explain(const Screen& screen, ::testing::MatchResultListener& listener) const {
        listener << "which differs from it in these lines:";
        auto line = [&](const std::string& label, const std::string& expected,
                        const std::string& actual) {
            if (expected != actual)
                listener << "\n  " << label << " expected: " << Quoted(expected) << "\n  "
                         << std::string(label.size(), ' ') << "   actual: " << Quoted(actual);
        };
        if (!rowsOnly_) line("header", expected_.header(), screen.header());
        for (std::size_t r = 1; r <= RowCount(screen); ++r) {
            std::string label = "row " + std::to_string(r);
            label.resize(6, ' ');
            line(label, expected_.row(static_cast<int>(r)), screen.row(static_cast<int>(r)));
        }
    }

    std::string name_;
    Substitutions substitutions_;
    bool rowsOnly_;
    bool found_ = false;
    Screen expected_;
};

class HasShownMatcher : public ::testing::MatcherInterface<const ScreenLog&> {
public:
    explicit HasShownMatcher(std::string text) : text_(std::move(text)) {}
    bool MatchAndExplain(const ScreenLog& log, ::testing::MatchResultListener*) const override {
        return log.text.find(text_) != std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "has shown " << Quoted(text_); }
    void DescribeNegationTo(std::ostream* os) const override {
        *os << "has never shown " << Quoted(text_);
    }

private:
    std::string text_;
};

template <typename M, typename... A>
::testing::Matcher<const Screen&> Make(A&&... a) {
    return ::testing::MakeMatcher(new M(std::forward<A>(a)...));
}

}  // namespace screen_matching

// The text somewhere in the rows. A text with line feeds spans rows; a line
// feed first or last marks the start or the end of a row.
inline ::testing::Matcher<const Screen&> Shows(std::string text) {
    return screen_matching::Make<screen_matching::ShowsMatcher>(std::move(text));
}
// Row r (from 1) is the text followed by blanks only, or is as a matcher of
// strings wants it.
inline ::testing::Matcher<const Screen&> RowIs(int row,
                                               ::testing::Matcher<const std::string&> text) {
    return screen_matching::Make<screen_matching::RowMatcher>(row, std::move(text));
}
inline ::testing::Matcher<const Screen&> RowIs(int row, const std::string& text) {
    return RowIs(row, ::testing::Matcher<const std::string&>(Screen::TrimmedRight(text)));
}
inline ::testing::Matcher<const Screen&> RowIs(int row, const char* text) {
    return RowIs(row, std::string(text));
}
// The width glyphs of row r from a column on (both from 1) are the text.
inline ::testing::Matcher<const Screen&> CellsAre(int row, int column, int width,
                                                  std::string text) {
    return screen_matching::Make<screen_matching::CellsMatcher>(row, column, width,
                                                                std::move(text));
}
// The same for the glyphs of the text.
inline ::testing::Matcher<const Screen&> CellsAre(int row, int column, std::string text) {
    const int width = static_cast<int>(Screen::Glyphs(text).size());
    return CellsAre(row, column, width, std::move(text));
}
// Row r reads the text from a column (both from 1) to its end.
inline ::testing::Matcher<const Screen&> TextAt(int row, int column, std::string text) {
    return screen_matching::Make<screen_matching::TextAtMatcher>(row, column, std::move(text));
}
// The cursor at row r, column c (from 1).
inline ::testing::Matcher<const Screen&> CursorAt(int row, int column) {
    return screen_matching::Make<screen_matching::CursorMatcher>(row, column);
}
// Some row reads the text.
inline ::testing::Matcher<const Screen&> HasRow(std::string text) {
    return screen_matching::Make<screen_matching::HasRowMatcher>(std::move(text), -1);
}
// Exactly `times` rows read the text.
inline ::testing::Matcher<const Screen&> HasRowTimes(std::string text, int times) {
    return screen_matching::Make<screen_matching::HasRowMatcher>(std::move(text), times);
}
// The rows up to the last one that is not blank are these.
inline ::testing::Matcher<const Screen&> RowsAre(std::vector<std::string> rows) {
    return screen_matching::Make<screen_matching::RowsMatcher>(0, std::move(rows));
}
// From row r (from 1) on, the rows read these.
inline ::testing::Matcher<const Screen&> RowsFrom(int row, std::vector<std::string> rows) {
    return screen_matching::Make<screen_matching::RowsMatcher>(std::max(row, 1), std::move(rows));
}
// Somewhere, these rows stand one under the other.
inline ::testing::Matcher<const Screen&> HasRunOfRows(std::vector<std::string> rows) {
    return screen_matching::Make<screen_matching::RowsMatcher>(-1, std::move(rows));
}
// The whole screen, header included, is the one in the file (a path below
// PORT_SOURCE_DIR), once every placeholder there is replaced by its text.
inline ::testing::Matcher<const Screen&> IsScreenFile(
    std::string name, screen_matching::Substitutions substitutions = {}) {
    return screen_matching::Make<screen_matching::FileMatcher>(std::move(name),
                                                               std::move(substitutions), false);
}
// The rows of the screen in the file, whatever the mode and cursor.
inline ::testing::Matcher<const Screen&> HasRowsOfScreenFile(std::string name) {
    return screen_matching::Make<screen_matching::FileMatcher>(
        std::move(name), screen_matching::Substitutions{}, true);
}
// Some screen shown so far holds the text.
inline ::testing::Matcher<const ScreenLog&> HasShown(std::string text) {
    return ::testing::MakeMatcher(new screen_matching::HasShownMatcher(std::move(text)));
}

}  // namespace testkit
