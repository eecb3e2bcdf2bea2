// The progress screen of a run: a framed template of eight rows at the top
// left, and the live fields in it (output file, pass, line count, symbol
// count and last symbol, the input levels, the last error).
#pragma once
#include <cstdint>
#include <string_view>

#include "numberer/console.hpp"

namespace numberer {

// A live field of the progress screen: 1-based row and column, width.
struct ScreenField {
    int row, column, width;
};

inline constexpr ScreenField outputNameField{2, 2, 12};
inline constexpr ScreenField passField{2, 21, 5};
inline constexpr ScreenField lineCountField{3, 21, 5};
inline constexpr ScreenField symbolCountField{2, 34, 5};
inline constexpr ScreenField lastSymbolField{3, 27, 12};
inline constexpr ScreenField errorNumberField{5, 21, 5};
inline constexpr ScreenField errorNameField{5, 27, 12};
inline constexpr ScreenField errorMessageField{7, 15, 24};
// Input stack levels 1 to 4 on rows 4 to 7.
constexpr ScreenField InputLevelField(int level) { return {3 + level, 2, 12}; }

// The fixed text of row 7 until the first error replaces it.
inline constexpr std::string_view idleMessage = " Labels become numbers  ";
static_assert(idleMessage.size() == 24);

// Without a console (a run from the command line) it shows nothing.
class ProgressScreen {
public:
    explicit ProgressScreen(Console* console) : console_(console) {}
    Console* console() { return console_; }

    // The eight template rows from row 1, column 1.
    void DrawTemplate();
    // Right-aligned in the width (wider numbers take the columns they need).
    void ShowNumber(ScreenField field, std::int32_t number);
    // Left-aligned, padded with blanks and cut to the width.
    void ShowText(ScreenField field, std::string_view text);

private:
    Console* console_;
};

}  // namespace numberer
