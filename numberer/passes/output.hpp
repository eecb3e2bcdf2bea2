// The output side of numberer: the rewrite of label references into line
// numbers, and the numbered lines written to the job's output file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace numberer {

struct Job;

// Rewrites a statement text: references in brackets become line numbers,
// blanks outside strings are collapsed or removed, a comment is kept or cut.
// An unknown reference becomes 65529, sets the undefined-reference flag and
// is reported as "Undefined Symbol".
void SubstituteReferences(Job& job, std::string& text);
// The number, a blank unless blanks are eliminated (or the text starts with
// a digit), the text, CR LF.
void WriteNumberedLine(Job& job, std::int32_t number, std::string_view text);
// The number, a blank unless blanks are eliminated, "'", the label unless
// comments are suppressed, CR LF.
void WriteLabelLine(Job& job, std::int32_t number, std::string_view label);
// "65529 END" and CR LF, whatever the blank setting.
void WriteEndLine(Job& job);

}  // namespace numberer
