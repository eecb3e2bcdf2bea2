// The source line classifier: reads one line from the top of the input
// stack, applies its conditional digit and acts on its form (comment, DATA,
// label, verbatim, include, statement).
#pragma once
#include <string>

namespace numberer {

struct Job;

// Reads and handles the next source line in the current pass.
void ClassifyLine(Job& job);
// Moves the current line number on by the increment, unless that would pass
// 65529 ("Number Exceeds65529"; the number stays).
void AdvanceLineNumber(Job& job);

// TABs become blanks and the line is trimmed. True when a TAB inside a
// string (between double quotes, before any comment) became a blank, which
// changes what the program does.
bool CleanLine(std::string& line);

}  // namespace numberer
