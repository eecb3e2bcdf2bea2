/*
 * Produces the lines of the numbered program. SubstituteReferences replaces bracketed labels in a
 * text by line numbers, and the write functions send finished lines to job.output. The symbols
 * have to be known before substitution, and a caller has to substitute before WriteNumberedLine,
 * which writes its text as given. The job's settings decide which blanks and comments survive.
 */
#include "numberer/output.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "numberer/job.hpp"

namespace numberer {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// The number in decimal, no sign, padding or leading zeros.
std::string_view Decimal(std::int32_t number, std::array<char, 16>& digits) {
    // Sixteen characters hold any 32-bit number, so the conversion cannot run out of room. The
    // view returned points into digits, which has to outlive it.
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

void AppendCut(std::string& text, std::string_view more) {
    // The min keeps the unsigned subtraction from wrapping when the text is already over the
    // limit.
    text.append(more.substr(0, maxTextLength - std::min(maxTextLength, text.size())));
}

void AppendCut(std::string& text, char c) {
    if (text.size() < maxTextLength)
        text.push_back(c);
}

// The number and the blank after it. Without blanks, a text that starts
// with a digit still gets one, or its digits would run into the number.
void WriteNumber(Job& job, std::int32_t number, std::string_view text) {
    std::array<char, 16> digits;
    job.output.Write(Decimal(number, digits));
    if (!job.settings.eliminateBlanks || (!text.empty() && text.front() >= '0' && text.front() <= '9'))
        job.output.Write(" ");
}

}  // namespace

void SubstituteReferences(Job& job, std::string& text) {
    const bool eliminateBlanks = job.settings.eliminateBlanks;
    const bool suppressComments = job.settings.suppressComments;
    std::string& out = job.rewritten;
    out.clear();
    bool inString = false;
    // Starting as a blank drops blanks at the front of the text.
    char previous = ' ';
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"')
            inString = !inString;
        if (inString) {
            AppendCut(out, c);
        } else if (c == ' ') {
            if (!eliminateBlanks && previous != ' ')
                AppendCut(out, c);
        } else if (c == '\'') {
            if (!suppressComments)
                AppendCut(out, std::string_view(text).substr(i));
            break;
        } else if (c == '[') {
            std::size_t close = text.find(']', i + 1);
            // Without a closing bracket the rest of the text is the name, and the loop ends after
            // it.
            if (close == std::string::npos)
                close = size;
            std::string& name = job.reference;
            name.assign(text, i + 1, close - i - 1);
            TrimBlanks(name);
            UpperCase(name);
            std::int32_t number = LookupSymbol(job.symbols, name);
            // Zero means not found. The error is recorded and highestLineNumber stands in, so the
            // pass can go on.
            if (number == 0) {
                job.state.undefinedReference = true;
                ReportError(job, job.state.sourceLineCount, name, "Undefined Symbol");
                number = highestLineNumber;
            }
            std::array<char, 16> digits;
            AppendCut(out, Decimal(number, digits));
            // One blank after a reference is kept.
            previous = '0';
            i = close;
            continue;
        } else {
            AppendCut(out, c);
        }
        previous = c;
    }
    // The old text lands in job.rewritten and is cleared by the next call, so text must not be
    // job.rewritten itself.
    text.swap(out);
}

void WriteNumberedLine(Job& job, std::int32_t number, std::string_view text) {
    WriteNumber(job, number, text);
    job.output.Write(text);
    job.output.Write(lineEnd);
}

void WriteLabelLine(Job& job, std::int32_t number, std::string_view label) {
    WriteNumber(job, number, "'");
    job.output.Write("'");
    // The number and apostrophe are written even without comments, so jumps to the label still
    // find a line.
    if (!job.settings.suppressComments)
        job.output.Write(label);
    job.output.Write(lineEnd);
}

void WriteEndLine(Job& job) {
    job.output.Write("65529 END");
    job.output.Write(lineEnd);
}

}  // namespace numberer
