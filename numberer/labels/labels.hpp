// The way back: a line-numbered program turned into the label form, which
// numbering turns into an equivalent program again. Every line number that
// something refers to becomes a label named after it ([L110]); the numbers
// nothing refers to are dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numberer {

// A line number in a statement: where its digits are and what they say.
struct LineReference {
    std::size_t offset = 0, length = 0;
    std::int64_t number = 0;
};

// The line numbers a statement text (without its own number) refers to, as
// the interpreter reads it: after GOTO, GOSUB (and GO TO, GO SUB), THEN and
// ELSE, in the lists of ON ... GOTO and ON ... GOSUB, after RESTORE, RESUME,
// RETURN and RUN, and compared with ERL. Keywords in either case, with or
// without blanks after them; never inside strings, DATA, or a comment after
// REM or "'". ON ERROR GOTO 0, the 0 of a trap (ON KEY(1) GOSUB 0) and
// RESUME 0 name no line.
std::vector<LineReference> FindLineReferences(std::string_view text);

// True when the bytes are a program in the interpreter's tokenised (binary)
// save format rather than text.
bool IsTokenisedProgram(std::string_view bytes);

struct LabelForm {
    std::string text;  // the label form, CR LF line ends
    // In the order of the lines, "FILE:LINE: warning: ..." for what numbering
    // changes harmlessly or the program loses as the interpreter loads it,
    // and "FILE:LINE: error: ..." for what numbering could not take back.
    std::vector<std::string> messages;
    int errors = 0;  // above 0: the text is no label form to keep
    int labels = 0;
    int numberedLines = 0;  // 0: no line-numbered program at all
};

// The label form of a line-numbered program (CR LF, LF or CR line ends; byte
// 26 ends it). Lines are taken as the interpreter loads them: in the order of
// their numbers, a later line replacing an earlier one of the same number, a
// number alone removing its line. fileName names the program in the messages.
LabelForm ToLabelForm(std::string_view program, std::string_view fileName);

}  // namespace numberer
