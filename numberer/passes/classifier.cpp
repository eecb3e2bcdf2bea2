/*
 * Turns source lines into numbered program lines, one call of ClassifyLine for each line read from
 * the top of job.input. CleanLine blanks the TABs and trims, a leading digit is settled, and the
 * first character then picks the form. What is to be written gathers in job.text. Pass 1 only
 * defines labels and counts; pass 2 takes the same path and writes as well. Both must reach
 * AdvanceLineNumber for the same lines, or references would resolve to wrong numbers.
 */
#include "numberer/passes/classifier.hpp"

#include <cstring>

#include "numberer/passes/input_stack.hpp"
#include "numberer/record/job.hpp"
#include "numberer/passes/output.hpp"
#include "numberer/passes/symbols.hpp"

namespace numberer {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes the first character and trims what is left.
void DropFirst(std::string& text) {
    text.erase(0, 1);
    TrimBlanks(text);
}

// The label line "[name] rest": defines the label in pass 1 and leaves the
// rest in job.text (empty when the label stands alone).
void SplitLabelLine(Job& job) {
    const std::string& line = job.line;
    const std::size_t close = line.find(']');
    // Without a "]" the label runs to the end of the line: "[LOOP" gives end 5, so four characters
    // from index 1, "LOOP".
    const std::size_t end = close == std::string::npos ? line.size() : close;
    job.label.assign(line, 1, end - 1);
    UpperCase(job.label);
    if (job.label.empty()) job.label = "[]";
    // The number has not been advanced yet, so the label names the line it stands on.
    if (job.state.pass == 1) DefineLabel(job, job.label, job.state.currentLine);
    if (close == std::string::npos)
        job.text.clear();
    else
        job.text.assign(line, close + 1);
    TrimBlanks(job.text);
    // Emptying the rest makes ClassifyLine treat the label as standing alone, so the line keeps
    // its number.
    if (!job.text.empty() && job.text.front() == '\'' && job.settings.suppressComments)
        job.text.clear();
}

}  // namespace

bool CleanLine(std::string& line) {
    char* const start = line.data();
    char* const end = start + line.size();
    // Quotes are counted only as far as the TABs go, and not into a comment.
    const char* counted = start;
    bool inString = false, inComment = false, inStringChanged = false;
    for (char* tab = start; (tab = static_cast<char*>(std::memchr(
                                 tab, '\t', static_cast<std::size_t>(end - tab)))) != nullptr;) {
        // counted never moves back, so many TABs cost no rescan. In "A" followed by an open quote,
        // x and a TAB, one quote is counted and the TAB lies inside a string.
        for (; !inComment && counted < tab; ++counted) {
            if (*counted == '"')
                inString = !inString;
            else if (*counted == '\'' && !inString)
                inComment = true;
        }
        inStringChanged |= inString && !inComment;
        *tab++ = ' ';
    }
    TrimBlanks(line);
    return inStringChanged;
}

void AdvanceLineNumber(Job& job) {
    PassState& state = job.state;
    // The limit is tested before adding: with increment 10, 65519 moves to 65529 but 65520 stays.
    if (state.currentLine > highestLineNumber - job.settings.increment)
        ReportError(job, state.currentLine, {}, "Number Exceeds65529");
    else
        state.currentLine += job.settings.increment;
}

void ClassifyLine(Job& job) {
    std::string& line = job.line;
    InputFile& file = job.input.top();
    file.ReadLine(line);
    job.state.lineCut = false;
    if (file.LineWasCut()) NoteLineCut(job);
    if (CleanLine(line)) ReportWarning(job, warningTabInString);

    if (!line.empty() && IsDigit(line.front())) {
        if (job.settings.conditionals[static_cast<std::size_t>(line.front() - '0')]) {
            // Only one digit is consumed: "12 X=1" with 1 on becomes "2 X=1", and the 2 is
            // ordinary text.
            DropFirst(line);
        } else {
            // A variant that is not chosen stays in the program as a comment.
            if (line.size() == maxTextLength) {
                // Makes room for the quote, which would otherwise push a full line one character
                // past the maximum.
                line.pop_back();
                NoteLineCut(job);
            }
            line.insert(line.begin(), '\'');
        }
    }
    if (line.empty()) return;

    const bool pass2 = job.state.pass == 2;
    bool substitute = false;
    std::string& text = job.text;
    switch (line.front()) {
    case '\'':
        if (job.settings.suppressComments) return;
        text = line;
        break;
    case '=':
        DropFirst(line);
        if (line.empty()) return;
        text = "DATA ";
        // The five characters of "DATA " count towards the maximum, so the tail of a long line is
        // cut.
        if (line.size() > maxTextLength - text.size()) NoteLineCut(job);
        text.append(line, 0, maxTextLength - text.size());
        break;
    case '[':
        SplitLabelLine(job);
        if (text.empty()) {
            if (pass2) WriteLabelLine(job, job.state.currentLine, job.label);
            AdvanceLineNumber(job);
            return;
        }
        substitute = true;
        break;
    // Copied without SubstituteReferences, so brackets and blanks stay even when blanks are
    // eliminated.
    case '!':
        DropFirst(line);
        if (line.empty()) return;
        text = line;
        break;
    case '%':
        DropFirst(line);
        job.label = line;  // as written, for the messages
        UpperCase(line);
        if (!OpenInputFile(job, line, job.label))
            ReportError(job, job.state.sourceLineCount, line, "Include File Ignored");
        // The include line takes no number; the next call reads from the file just pushed.
        return;
    default:
        text = line;
        substitute = true;
        break;
    }

    if (pass2) {
        if (substitute) SubstituteReferences(job, text);
        WriteNumberedLine(job, job.state.currentLine, text);
    }
    AdvanceLineNumber(job);
}

}  // namespace numberer
