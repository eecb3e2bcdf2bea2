// The rows of a table test that could not run here, with their reasons. A
// test that loops over rows notes each row it cannot run and, after the
// loop, ends as skipped when any was noted:
//     if (skipped.any()) GTEST_SKIP() << skipped;
// so that a run which left rows unchecked never reads as passed (a row that
// failed still fails the test).
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace testkit {

class SkippedRows {
public:
    void note(const std::string& row, const std::string& why) { rows_.push_back(row + ": " + why); }
    bool any() const { return !rows_.empty(); }
    friend std::ostream& operator<<(std::ostream& out, const SkippedRows& s) {
        out << "not run here:";
        for (const std::string& row : s.rows_) out << "\n  " << row;
        return out;
    }

private:
    std::vector<std::string> rows_;
};

}  // namespace testkit
