// For tests: checks of what a screen shows. Each is a GoogleTest matcher on
// the Screen (or ScreenLog) of a test job, so that a failing
//     EXPECT_THAT(t.screen(), HasRow("(R)erun?"));
// prints the whole screen (mode, cursor, beeps and the 25 rows) beside what
// was expected.
//
// A whole screen is compared with an expected one kept as a text file next
// to the test (NAME.txt in a folder screens/, in the form of pc::snapshotText),
// named from the source root. With SORVEK_UPDATE_SCREENS=1 in the
// environment, a screen that differs from its file is written to it instead.
#pragma once
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sorvek/job/job_test_support.hpp"

namespace sorvek::testing {

namespace screen_check {

inline void describeRows(std::ostream* out, const std::vector<std::string>& rows) {
    for (const std::string& row : rows) *out << "\n    " << ::testing::PrintToString(row);
}

// Whether `expected` stands in the rows from index `first` on.
inline bool rowsStandAt(const Screen& screen, std::size_t first,
                        const std::vector<std::string>& expected) {
    if (first + expected.size() > screen.rows.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (screen.rows[first + i] != expected[i]) return false;
    return true;
}

// The characters of a UTF-8 line.
inline std::size_t width(const std::string& line) {
    std::size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
}

// The two texts side by side, the lines that differ marked with '*'.
inline std::string sideBySide(const std::string& left, const std::string& right) {
    const std::vector<std::string> a = lines(left), b = lines(right);
    std::string out;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string l = i < a.size() ? a[i] : "", r = i < b.size() ? b[i] : "";
        out += (i < a.size() && i < b.size() && l == r) ? "  " : "* ";
        out += l + std::string(80 - std::min<std::size_t>(80, width(l)), ' ') + " | " + r + "\n";
    }
    return out;
}

}  // namespace screen_check

// Some row reads `text`.
class HasRow {
public:
    using is_gtest_matcher = void;
    explicit HasRow(std::string text) : text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const {
        for (const std::string& row : screen.rows)
            if (row == text_) return true;
        return false;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has a row that reads " << ::testing::PrintToString(text_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has no row that reads " << ::testing::PrintToString(text_);
    }

private:
    std::string text_;
};

// Exactly `times` rows read `text`.
class HasRowTimes {
public:
    using is_gtest_matcher = void;
    HasRowTimes(std::string text, int times) : text_(std::move(text)), times_(times) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const {
        int n = 0;
        for (const std::string& row : screen.rows) n += row == text_;
        *listener << "\nwhich has " << n << " such rows";
        return n == times_;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has " << times_ << " rows that read " << ::testing::PrintToString(text_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has not " << times_ << " rows that read " << ::testing::PrintToString(text_);
    }

private:
    std::string text_;
    int times_;
};

// Row `row` (from 1) reads `text`, or is as a matcher of strings wants it
// (RowIs(3, ::testing::StartsWith("Pmt"))).
class RowIs {
public:
    using is_gtest_matcher = void;
    RowIs(int row, ::testing::Matcher<const std::string&> text) : row_(row), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const {
        const std::string& actual = screen.row(row_);
        *listener << "\nwhose row " << row_ << " reads " << ::testing::PrintToString(actual);
        return text_.Matches(actual);
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has a row " << row_ << " that ";
        text_.DescribeTo(out);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has a row " << row_ << " that ";
        text_.DescribeNegationTo(out);
    }

private:
    int row_;
    ::testing::Matcher<const std::string&> text_;
};

// Row `row` reads `text` from column `column` (from 1) to its end.
class TextAt {
public:
    using is_gtest_matcher = void;
    TextAt(int row, int column, std::string text)
        : row_(row), column_(column), text_(std::move(text)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const {
        const std::string& r = screen.row(row_);
        const std::string actual = r.size() < std::size_t(column_) ? "" : r.substr(column_ - 1);
        *listener << "\nwhich there reads " << ::testing::PrintToString(actual);
        return actual == text_;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "reads " << ::testing::PrintToString(text_) << " from row " << row_
             << ", column " << column_ << " on";
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "does not read " << ::testing::PrintToString(text_) << " from row " << row_
             << ", column " << column_ << " on";
    }

private:
    int row_, column_;
    std::string text_;
};

// The rows up to the last one that is not blank are `rows`.
class RowsAre {
public:
    using is_gtest_matcher = void;
    explicit RowsAre(std::vector<std::string> rows) : rows_(std::move(rows)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const {
        std::vector<std::string> shown = screen.rows;
        while (!shown.empty() && shown.back().empty()) shown.pop_back();
        return shown == rows_;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has these rows, and blank ones after them:";
        screen_check::describeRows(out, rows_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has not these rows, and blank ones after them:";
        screen_check::describeRows(out, rows_);
    }

private:
    std::vector<std::string> rows_;
};

// From row `row` (from 1) on, the rows read `rows`.
class RowsFrom {
public:
    using is_gtest_matcher = void;
    RowsFrom(int row, std::vector<std::string> rows) : row_(row), rows_(std::move(rows)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const {
        return row_ >= 1 && screen_check::rowsStandAt(screen, std::size_t(row_ - 1), rows_);
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has from row " << row_ << " on:";
        screen_check::describeRows(out, rows_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has not from row " << row_ << " on:";
        screen_check::describeRows(out, rows_);
    }

private:
    int row_;
    std::vector<std::string> rows_;
};

// Somewhere, the rows `rows` stand one under the other.
class HasRunOfRows {
public:
    using is_gtest_matcher = void;
    explicit HasRunOfRows(std::vector<std::string> rows) : rows_(std::move(rows)) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener*) const {
        for (std::size_t first = 0; first < screen.rows.size(); ++first)
            if (screen_check::rowsStandAt(screen, first, rows_)) return true;
        return false;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has, one under the other:";
        screen_check::describeRows(out, rows_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has not, one under the other:";
        screen_check::describeRows(out, rows_);
    }

private:
    std::vector<std::string> rows_;
};

// The screen is the one in the file `path` (from the source root): the
// whole of it, or with `rowsOnly` its rows whatever the mode and cursor.
class MatchesScreenFile {
public:
    using is_gtest_matcher = void;
    explicit MatchesScreenFile(std::string path, bool rowsOnly = false)
        : path_(std::move(path)), rowsOnly_(rowsOnly) {}
    bool MatchAndExplain(const Screen& screen, ::testing::MatchResultListener* listener) const {
        const std::string file = std::string(PORT_SOURCE_DIR) + "/" + path_;
        std::ifstream in(file, std::ios::binary);
        const std::string expected{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        if (in && compared(expected) == compared(screen.snapshot)) return true;
        if (const char* update = std::getenv("SORVEK_UPDATE_SCREENS"); update && *update == '1') {
            std::ofstream(file, std::ios::binary) << screen.snapshot;
            *listener << "\nwritten to " << path_;
            return true;
        }
        if (!in) {
            *listener << "\nbut " << path_ << " cannot be read";
            return false;
        }
        *listener << "\nwhich differs from it in the lines marked * (left: the file, right: "
                     "this screen):\n"
                  << screen_check::sideBySide(expected, screen.snapshot);
        return false;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "is the screen in " << path_ << (rowsOnly_ ? " (its rows)" : "");
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "is not the screen in " << path_ << (rowsOnly_ ? " (its rows)" : "");
    }

private:
    // The part of a snapshot compared: all of it, or what follows its header.
    std::string compared(const std::string& snapshot) const {
        return rowsOnly_ ? snapshot.substr(std::min(snapshot.find('\n'), snapshot.size())) : snapshot;
    }

    std::string path_;
    bool rowsOnly_;
};

// The rows of the screen in the file `path`, whatever the mode and cursor.
inline MatchesScreenFile MatchesRowsOfScreenFile(std::string path) {
    return MatchesScreenFile(std::move(path), true);
}

// Some screen shown so far holds `text`.
class HasShown {
public:
    using is_gtest_matcher = void;
    explicit HasShown(std::string text) : text_(std::move(text)) {}
    bool MatchAndExplain(const ScreenLog& log, ::testing::MatchResultListener*) const {
        return log.text.find(text_) != std::string::npos;
    }
    void DescribeTo(std::ostream* out) const {
        *out << "has shown " << ::testing::PrintToString(text_);
    }
    void DescribeNegationTo(std::ostream* out) const {
        *out << "has never shown " << ::testing::PrintToString(text_);
    }

private:
    std::string text_;
};

}  // namespace sorvek::testing
