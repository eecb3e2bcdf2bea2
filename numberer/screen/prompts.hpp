// The questions of numberer: one screen line each, a prompt of 40 columns
// and an answer field edited by the one-line field editor.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "numberer/screen/console.hpp"

namespace numberer {

inline constexpr int promptWidth = 40;
inline constexpr int maxPromptText = 36;
inline constexpr int fieldPlaces = 255;
inline constexpr std::string_view numberCharacters = "+-0123456789";
// Where a file question shows the file error of a name too long to be sure
// of, as the run shows its own.
inline constexpr int nameErrorRow = 24;

// The prompt text without blanks and TABs at its ends, cut to 36, framed by
// blanks and filled with "-" to 39, then one blank: 40 characters.
std::string FormatPrompt(std::string_view text);

// Writes FormatPrompt of the text at the cursor in normal video.
void WritePrompt(Console& console, std::string_view text);

// Edits a text in a field of width columns (at most 255) at column, row.
// allowed lists the characters that may be typed; empty allows 32 to 255.
// Enter gives the edited text without its trailing blanks, Esc the text
// passed in. The field is left showing its first width places (keepShown)
// or blanks.
std::string EditField(Console& console, std::string_view text, int column, int row, int width,
                      std::string_view allowed, bool keepShown);

// Reads the text as a signed 32-bit decimal number: blanks in front, one sign,
// at least one digit, nothing after. False for anything else.
bool ParseNumber(std::string_view text, std::int32_t& value);

// A number question; Enter alone gives the default. Invalid answers beep and
// are edited again.
std::int32_t AskNumber(Console& console, std::string_view prompt, std::int32_t defaultValue);

// A file question: name offers the current name and receives the full name,
// which is also returned. With mustExist, only a file that can be opened is
// accepted. Invalid answers beep and are edited again; a name that fills
// the field, or a full name of 255 characters, is also refused with its file
// error on row 24 until a good answer clears it.
std::string AskFileName(Console& console, std::string_view prompt, bool mustExist,
                        std::string& name);

// Y or N in either case; every other key is ignored. True for Y.
bool AskYesNo(Console& console, std::string_view prompt);

}  // namespace numberer
