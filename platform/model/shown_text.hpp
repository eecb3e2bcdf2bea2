// Text from outside (file names, lines of a file) on a terminal: its
// control bytes shown escaped, never written as they are, so that a name
// cannot move the cursor or change the colours of the messages around it.
#pragma once
#include <string>
#include <string_view>

namespace pc {

// Appends the text with every control byte written as \xNN (two lower-case
// hex digits): C0 controls, DEL, and C1 controls, whether UTF-8 encoded or
// a byte 0x80 to 0x9F that is no part of a UTF-8 character. Everything else
// (printable ASCII, UTF-8 characters, other bytes of a code page) is kept.
void appendShown(std::string& out, std::string_view text);
// The same as a new text.
std::string shown(std::string_view text);

}  // namespace pc
