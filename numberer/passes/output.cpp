#include "numberer/passes/output.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "numberer/record/job.hpp"

namespace numberer {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// The number in decimal, no sign, padding or leading zeros.
std::string_view Decimal(std::int32_t number, std::array<char, 16>& digits) {
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

// A text of at most 255 characters being built; what goes beyond is lost.
class CutText {
public:
    void Append(const char* bytes, std::size_t n) {
        if (n > maxTextLength - size_) {
            n = maxTextLength - size_;
            cut_ = true;
        }
        std::memcpy(bytes_.data() + size_, bytes, n);
        size_ += n;
    }
    void Append(char c) {
        if (size_ < maxTextLength)
            bytes_[size_++] = c;
        else
            cut_ = true;
    }
    std::string_view View() const { return {bytes_.data(), size_}; }
    bool Cut() const { return cut_; }

private:
    std::array<char, maxTextLength> bytes_;
    std::size_t size_ = 0;
    bool cut_ = false;
};

// Whether the character means nothing outside a string (it is none of the
// quote, the blank, the apostrophe and the bracket): copied as it is.
bool Plain(char c) { return c != '"' && c != ' ' && c != '\'' && c != '['; }

// A whole line in one piece: the number, the blank after it, the text and
// the line end. Without blanks, a text that starts with a digit still gets
// the blank, or its digits would run into the number.
void WriteLine(Job& job, std::int32_t number, std::string_view start, std::string_view text) {
    std::array<char, 16 + 1 + 2 * maxTextLength + 2> line;
    std::array<char, 16> digits;
    const std::string_view decimal = Decimal(number, digits);
    std::size_t n = decimal.size();
    std::memcpy(line.data(), decimal.data(), n);
    const char first = !start.empty() ? start.front() : !text.empty() ? text.front() : '\0';
    if (!job.settings.eliminateBlanks || (first >= '0' && first <= '9')) line[n++] = ' ';
    for (const std::string_view part : {start, text, lineEnd}) {
        if (part.size() > line.size() - n) {
            // Longer than any line the passes make: in parts.
            job.output.Write({line.data(), n});
            n = 0;
            job.output.Write(part);
            continue;
        }
        // An empty view may hold no pointer at all, which memcpy must not get.
        if (part.empty()) continue;
        std::memcpy(line.data() + n, part.data(), part.size());
        n += part.size();
    }
    job.output.Write({line.data(), n});
}

}  // namespace

void SubstituteReferences(Job& job, std::string& text) {
    const bool eliminateBlanks = job.settings.eliminateBlanks;
    const bool suppressComments = job.settings.suppressComments;
    CutText out;
    bool inString = false;
    char previous = ' ';
    const char* const s = text.data();
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const char c = s[i];
        if (inString) {
            // Up to the closing quote everything is copied; the quote itself
            // then counts as a plain character.
            std::size_t end = i;
            while (end < size && s[end] != '"') ++end;
            if (end > i) {
                out.Append(s + i, end - i);
                previous = s[end - 1];
            }
            i = end;
            if (i < size) {
                inString = false;
                out.Append('"');
                previous = '"';
                ++i;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            out.Append(c);
            previous = c;
            ++i;
            break;
        case ' ':
            if (!eliminateBlanks && previous != ' ') out.Append(c);
            previous = c;
            ++i;
            break;
        case '\'':
            if (!suppressComments) out.Append(s + i, size - i);
            i = size;
            break;
        case '[': {
            std::size_t close = i + 1;
            while (close < size && s[close] != ']') ++close;
            // The name trimmed and upper-cased.
            std::size_t first = i + 1, last = close;
            while (last > first && (s[last - 1] == ' ' || s[last - 1] == '\t')) --last;
            while (first < last && (s[first] == ' ' || s[first] == '\t')) ++first;
            std::string& name = job.reference;
            name.assign(s + first, last - first);
            UpperCase(name);
            const std::string_view reference(name);
            std::int32_t number = LookupSymbol(job.symbols, reference);
            if (number == 0) {
                job.state.undefinedReference = true;
                ReportError(job, job.state.sourceLineCount, reference, "Undefined Symbol");
                number = highestLineNumber;
            }
            std::array<char, 16> digits;
            const std::string_view decimal = Decimal(number, digits);
            out.Append(decimal.data(), decimal.size());
            // One blank after a reference is kept.
            previous = '0';
            i = close + 1;
            break;
        }
        default: {
            std::size_t end = i + 1;
            while (end < size && Plain(s[end])) ++end;
            out.Append(s + i, end - i);
            previous = s[end - 1];
            i = end;
            break;
        }
        }
    }
    text.assign(out.View());
    if (out.Cut()) NoteLineCut(job);
}

void WriteNumberedLine(Job& job, std::int32_t number, std::string_view text) {
    WriteLine(job, number, {}, text);
}

void WriteLabelLine(Job& job, std::int32_t number, std::string_view label) {
    WriteLine(job, number, "'", job.settings.suppressComments ? std::string_view() : label);
}

void WriteEndLine(Job& job) {
    job.output.Write("65529 END");
    job.output.Write(lineEnd);
}

}  // namespace numberer
