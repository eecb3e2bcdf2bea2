// The texts of numberer: lines, labels and names of at most 255 characters,
// the highest line number, and the two small edits every part makes to them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace numberer {

// Texts longer than this are cut without error.
inline constexpr std::size_t maxTextLength = 255;
// The highest line number a program may have.
inline constexpr std::int32_t highestLineNumber = 65529;

// Blanks at both ends removed.
void TrimBlanks(std::string& text);
// Letters a to z become A to Z; every other byte stays.
void UpperCase(std::string& text);

}  // namespace numberer
