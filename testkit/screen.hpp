// A text screen as the tests see it: one snapshot in the form the script back
// end writes (pc::snapshotText), a header line "--- screen MODE cursor
// ROW,COLUMN shape START-END [hidden] beeps N", then the rows in UTF-8
// without their trailing blanks. The checks of a screen are in
// screen_matchers.hpp; this header needs no GoogleTest.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace pc {
class Display;
}

namespace testkit {

class Screen {
public:
    Screen() = default;
    // One snapshot: its header line and its rows (a following snapshot
    // would be read as rows: pass one at a time).
    explicit Screen(const std::string& snapshot);
    // What the display shows now, with the beeps counted so far.
    static Screen of(const pc::Display& display, int tones = 0);

    bool empty() const { return header_.empty() && rows_.empty(); }
    const std::string& header() const { return header_; }
    const std::vector<std::string>& rows() const { return rows_; }
    // The header and the rows, each ended by a line feed.
    std::string text() const;
    // Row r, counted from 1; empty past the last.
    std::string row(int r) const;
    // The rows up to the last one that is not blank.
    std::vector<std::string> shownRows() const;
    // The glyphs of row r from a column (both counted from 1) on, width of
    // them, blanks past the end of the row.
    std::string cells(int r, int column, int width) const;
    // The header's "cursor ROW,COLUMN", or "" when it has none.
    std::string cursor() const;

    // UTF-8 text split into its characters.
    static std::vector<std::string> Glyphs(const std::string& text);
    static std::string TrimmedRight(std::string text);

private:
    std::string header_;
    std::vector<std::string> rows_;
};

// The screen on lines of its own: the header, then the rows numbered.
std::ostream& operator<<(std::ostream& os, const Screen& screen);

// The snapshots of a PCIO_SCREEN text, in order (the first is number 1, as
// its pixel image is).
std::vector<Screen> snapshots(const std::string& screens);
// The last of them; an empty screen when there is none.
Screen lastScreen(const std::string& screens);

// Every snapshot a run has written so far, as one text (each time the
// program waited for a key, before each clearing and change of mode).
struct ScreenLog {
    std::string text;
};
inline void PrintTo(const ScreenLog& log, std::ostream* out) {
    *out << "these screens:\n" << log.text;
}

}  // namespace testkit
