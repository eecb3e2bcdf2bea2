#include "numberer/labels/labels.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "numberer/base/diagnostics.hpp"
#include "numberer/base/text.hpp"

namespace numberer {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameCharacter(char c) { return IsLetter(c) || IsDigit(c) || c == '.'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Keyword {
    none,
    goTo,
    goSub,
    then,
    otherwise,
    restore,
    resume,
    giveBack,
    run,
    errorLine,
    on,
    error,
    trap,
    remark,
    data
};

struct Spelling {
    std::string_view text;
    Keyword keyword;
    bool numberMayFollow;  // "GOTO100": digits right after it still end it
};

constexpr Spelling spellings[] = {
    {"GOTO", Keyword::goTo, true},       {"GOSUB", Keyword::goSub, true},
    {"THEN", Keyword::then, true},       {"ELSE", Keyword::otherwise, true},
    {"RESTORE", Keyword::restore, true}, {"RESUME", Keyword::resume, true},
    {"RETURN", Keyword::giveBack, true}, {"RUN", Keyword::run, true},
    {"ERL", Keyword::errorLine, false},  {"ERROR", Keyword::error, false},
    {"ON", Keyword::on, false},          {"REM", Keyword::remark, false},
    {"DATA", Keyword::data, false},
};
// The events of ON ... GOSUB, whose GOSUB 0 stops the trap.
constexpr std::string_view traps[] = {"KEY", "TIMER", "COM", "PEN", "PLAY", "STRIG"};

bool SpelledAt(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Upper(text[at + k]) != word[k]) return false;
    return true;
}

// What ends a keyword: anything but the characters of a longer name.
bool EndsWord(std::string_view text, std::size_t at, bool numberMayFollow) {
    if (at >= text.size()) return true;
    const char c = text[at];
    return !(IsLetter(c) || c == '.' || (!numberMayFollow && IsDigit(c)));
}

struct Match {
    Keyword keyword = Keyword::none;
    std::size_t length = 0;
};

// The keyword that starts at a name's first letter, if any.
Match KeywordAt(std::string_view text, std::size_t at) {
    for (const Spelling& spelling : spellings)
        if (SpelledAt(text, at, spelling.text) &&
            EndsWord(text, at + spelling.text.size(), spelling.numberMayFollow))
            return {spelling.keyword, spelling.text.size()};
    for (const std::string_view trap : traps)
        if (SpelledAt(text, at, trap) && EndsWord(text, at + trap.size(), false))
            return {Keyword::trap, trap.size()};
    // "GO TO" with any blanks, "GO SUB" with one.
    if (SpelledAt(text, at, "GO")) {
        std::size_t next = at + 2;
        while (next < text.size() && text[next] == ' ') ++next;
        if (next > at + 2 && SpelledAt(text, next, "TO") && EndsWord(text, next + 2, true))
            return {Keyword::goTo, next + 2 - at};
        if (next == at + 3 && SpelledAt(text, next, "SUB") && EndsWord(text, next + 3, true))
            return {Keyword::goSub, next + 3 - at};
    }
    return {};
}

// The parts of a statement text: its line references, and where blanks and
// brackets are text (after REM, in DATA) rather than code.
struct Scan {
    std::vector<LineReference> references;
    std::vector<std::pair<std::size_t, std::size_t>> literal;  // [begin, end)
    std::vector<std::pair<std::size_t, std::size_t>> data;     // the items of DATA
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    Scan Run() {
        const std::size_t n = text_.size();
        bool trapStatement = false;
        while (at_ < n) {
            const char c = text_[at_];
            if (c == '"') {
                SkipString();
            } else if (c == '\'') {
                scan_.literal.emplace_back(at_, n);
                break;
            } else if (c == ':') {
                trapStatement = false;
                ++at_;
            } else if (IsDigit(c) || (c == '.' && at_ + 1 < n && IsDigit(text_[at_ + 1]))) {
                Constant();
            } else if (c == '&') {
                // &H1F, &O17: no line numbers.
                ++at_;
                while (at_ < n && IsNameCharacter(text_[at_])) ++at_;
            } else if (IsLetter(c)) {
                const Match match = KeywordAt(text_, at_);
                if (match.keyword == Keyword::none) {
                    while (at_ < n && IsNameCharacter(text_[at_])) ++at_;
                    continue;
                }
                at_ += match.length;
                switch (match.keyword) {
                case Keyword::remark:
                    scan_.literal.emplace_back(at_, n);
                    at_ = n;
                    break;
                case Keyword::data: {
                    const std::size_t begin = at_;
                    while (at_ < n && text_[at_] != ':') {
                        if (text_[at_] == '"')
                            SkipString();
                        else
                            ++at_;
                    }
                    scan_.literal.emplace_back(begin, at_);
                    scan_.data.emplace_back(begin, at_);
                    break;
                }
                case Keyword::on: {
                    const std::size_t after = at_;
                    SkipBlanks();
                    const Match next = KeywordAt(text_, at_);
                    trapStatement = next.keyword == Keyword::error || next.keyword == Keyword::trap;
                    if (trapStatement)
                        at_ += next.length;
                    else
                        at_ = after;
                    break;
                }
                case Keyword::goTo:
                case Keyword::goSub:
                    // ON ... GOTO 10,20,,30; ON ERROR GOTO 0 stops trapping.
                    for (;;) {
                        Number(trapStatement);
                        SkipBlanks();
                        if (at_ >= n || text_[at_] != ',') break;
                        ++at_;
                    }
                    break;
                case Keyword::resume:
                    Number(true);  // RESUME 0 is RESUME
                    break;
                case Keyword::then:
                case Keyword::otherwise:
                case Keyword::restore:
                case Keyword::giveBack:
                case Keyword::run: Number(false); break;
                case Keyword::errorLine: {
                    const std::size_t after = at_;
                    SkipBlanks();
                    if (Comparison())
                        Number(true);
                    else
                        at_ = after;
                    break;
                }
                default: break;
                }
            } else {
                ++at_;
            }
        }
        return std::move(scan_);
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }

    void SkipString() {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') ++at_;
        if (at_ < text_.size()) ++at_;
    }

    bool Comparison() {
        const auto isOperator = [](char c) { return c == '=' || c == '<' || c == '>'; };
        if (at_ >= text_.size() || !isOperator(text_[at_])) return false;
        const char first = text_[at_++];
        if (at_ < text_.size() && isOperator(text_[at_]) && text_[at_] != first) ++at_;
        SkipBlanks();
        return true;
    }

    // A line number after a keyword: digits only. zeroNamesNoLine: a 0
    // there is no line.
    void Number(bool zeroNamesNoLine) {
        SkipBlanks();
        const std::size_t begin = at_;
        std::int64_t value = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) {
            value = std::min<std::int64_t>(value * 10 + (text_[at_] - '0'), 1'000'000'000'000);
            ++at_;
        }
        if (at_ == begin) return;
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == '#' || text_[at_] == '!'))
            return;  // a real number, no line
        if (!(zeroNamesNoLine && value == 0))
            scan_.references.push_back({begin, at_ - begin, value});
    }

    // A numeric constant; a whole number compared with ERL ("150 = ERL") is
    // a line number.
    void Constant() {
        const std::size_t n = text_.size();
        const std::size_t begin = at_;
        bool whole = true;
        std::int64_t value = 0;
        while (at_ < n && IsDigit(text_[at_])) {
            value = std::min<std::int64_t>(value * 10 + (text_[at_] - '0'), 1'000'000'000'000);
            ++at_;
        }
        if (at_ < n && text_[at_] == '.') {
            whole = false;
            ++at_;
            while (at_ < n && IsDigit(text_[at_])) ++at_;
        }
        // An exponent only when digits follow it: 1E5, but 10ELSE 20.
        if (at_ < n && (Upper(text_[at_]) == 'E' || Upper(text_[at_]) == 'D')) {
            std::size_t digits = at_ + 1;
            if (digits < n && (text_[digits] == '+' || text_[digits] == '-')) ++digits;
            if (digits < n && IsDigit(text_[digits])) {
                whole = false;
                at_ = digits;
                while (at_ < n && IsDigit(text_[at_])) ++at_;
            }
        }
        if (at_ < n && (text_[at_] == '!' || text_[at_] == '#' || text_[at_] == '%')) {
            whole = false;
            ++at_;
        }
        if (!whole || value == 0) return;
        const std::size_t end = at_;
        SkipBlanks();
        if (Comparison() && KeywordAt(text_, at_).keyword == Keyword::errorLine)
            scan_.references.push_back({begin, end - begin, value});
        at_ = end;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    Scan scan_;
};

// What numbering would make of a statement text other than it is.
struct Changes {
    bool bracket = false;       // "[" outside strings: read as a label
    bool codeBlanks = false;    // blanks run together in code: harmless
    bool textBlanks = false;    // after REM or at the ends of DATA items: harmless
    bool dataBlanks = false;    // blanks run together inside a DATA item
    bool tabInValue = false;    // a TAB in a string or inside a DATA item
    bool tabInComment = false;  // a TAB in a comment or between DATA items
};

bool IsInside(const std::vector<std::pair<std::size_t, std::size_t>>& spans, std::size_t at) {
    for (const auto& [begin, end] : spans)
        if (at >= begin && at < end) return true;
    return false;
}

// Marks, in DATA, the characters inside an item without quotes: the
// interpreter drops the blanks and TABs at an item's ends, and keeps
// those inside it.
std::vector<bool> InsideDataItems(std::string_view text, const Scan& scan) {
    std::vector<bool> inside(text.size(), false);
    for (const auto& [begin, end] : scan.data) {
        std::size_t at = begin;
        while (at < end) {
            std::size_t stop = at;
            bool quoted = false;
            while (stop < end && (quoted || text[stop] != ',')) {
                if (text[stop] == '"') quoted = !quoted;
                ++stop;
            }
            std::size_t first = at, last = stop;
            while (first < last && IsBlank(text[first])) ++first;
            while (last > first && IsBlank(text[last - 1])) --last;
            if (first < last && text[first] != '"')
                for (std::size_t k = first; k < last; ++k) inside[k] = true;
            at = stop + 1;
        }
    }
    return inside;
}

Changes ChangesOf(std::string_view text, const Scan& scan) {
    Changes changes;
    const std::vector<bool> inItem = InsideDataItems(text, scan);
    // Every TAB becomes a blank when a line is read. A comment (after REM
    // or "'") runs to the end of the text, quotes in it included.
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool comment = IsInside(scan.literal, at) && !IsInside(scan.data, at);
        if (text[at] != '\t') {
            if (text[at] == '"' && !comment) inString = !inString;
        } else if (comment) {
            changes.tabInComment = true;
        } else if (inString || inItem[at]) {
            changes.tabInValue = true;
        } else if (IsInside(scan.data, at)) {
            changes.tabInComment = true;  // at the ends of an item: dropped anyway
        }
    }
    // The rewrite reads strings by their quotes and a comment from an
    // apostrophe on, which it copies as it is.
    inString = false;
    char previous = ' ';
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at] == '\t' ? ' ' : text[at];
        if (c == '"') inString = !inString;
        if (!inString) {
            if (c == '\'') break;
            if (c == '[') changes.bracket = true;
            if (c == ' ' && previous == ' ')
                (inItem[at]                   ? changes.dataBlanks
                 : IsInside(scan.literal, at) ? changes.textBlanks
                                              : changes.codeBlanks) = true;
        }
        previous = c;
    }
    return changes;
}

// True when the text ends in blanks inside a string that is not closed:
// blanks that reading a line drops.
bool EndsInOpenStringBlanks(std::string_view text) {
    bool inString = false;
    for (const char c : text)
        if (c == '"') inString = !inString;
    return inString && !text.empty() && IsBlank(text.back());
}

// A source line of the program as the interpreter keeps it.
// Of a longer line only this much is taken: it is refused (or, as a
// comment, cut) all the same, and the memory a line takes stays bounded.
constexpr std::size_t longestLineTaken = 65536;

struct ProgramLine {
    std::int64_t fileLine = 0;
    bool tooLong = false;  // longer than longestLineTaken, and cut there
    std::string text;      // after its number, blanks in front dropped
    // Unnumbered lines after it, kept as comments, with their lines.
    std::vector<std::pair<std::int64_t, std::string>> comments;
};

std::string LabelName(std::int64_t number) { return "[L" + std::to_string(number) + "]"; }

}  // namespace

std::vector<LineReference> FindLineReferences(std::string_view text) {
    return Scanner(text).Run().references;
}

bool IsTokenisedProgram(std::string_view bytes) {
    // The first byte of a tokenised save: 0xFF, or 0xFE when protected.
    return !bytes.empty() && (static_cast<unsigned char>(bytes[0]) == 0xFF ||
                              static_cast<unsigned char>(bytes[0]) == 0xFE);
}

LabelForm ToLabelForm(std::string_view program, std::string_view fileName) {
    LabelForm form;
    // Each message at the line of the file it concerns.
    struct Message {
        std::int64_t fileLine;
        bool error;
        std::string what;
    };
    std::vector<Message> messages;
    const auto warn = [&](std::int64_t fileLine, std::string what) {
        messages.push_back({fileLine, false, std::move(what)});
    };
    // What numbering could not take back whole.
    const auto refuse = [&](std::int64_t fileLine, std::string what) {
        messages.push_back({fileLine, true, std::move(what)});
        ++form.errors;
    };

    // The lines as the interpreter loads them.
    std::map<std::int64_t, ProgramLine> lines;
    std::vector<std::pair<std::int64_t, std::string>> leadingComments;
    std::int64_t lastNumber = -1;
    std::int64_t lastKept = -1;
    bool reordered = false;
    std::int64_t fileLine = 0;
    std::size_t at = 0;
    const std::size_t end = std::min(program.size(), program.find('\x1A'));
    while (at < end) {
        // CR LF, LF or CR ends a line.
        std::size_t stop = at;
        while (stop < end && program[stop] != '\r' && program[stop] != '\n') ++stop;
        const bool tooLong = stop - at > longestLineTaken;
        const std::string_view line = program.substr(at, std::min(stop - at, longestLineTaken));
        at = stop;
        if (at < end) at += program[at] == '\r' && at + 1 < end && program[at + 1] == '\n' ? 2 : 1;
        ++fileLine;

        std::size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        std::size_t digits = start;
        std::int64_t number = 0;
        while (digits < line.size() && IsDigit(line[digits])) {
            number = std::min<std::int64_t>(number * 10 + (line[digits] - '0'), 1'000'000'000'000);
            ++digits;
        }
        if (digits == start) {
            if (start == line.size()) continue;  // a blank line
            warn(fileLine, "no line number: kept as a comment");
            std::pair<std::int64_t, std::string> comment{fileLine,
                                                         "'" + std::string(line.substr(start))};
            if (lastKept >= 0 && lines.count(lastKept))
                lines[lastKept].comments.push_back(std::move(comment));
            else
                leadingComments.push_back(std::move(comment));
            continue;
        }
        std::size_t textStart = digits;
        while (textStart < line.size() && IsBlank(line[textStart])) ++textStart;
        std::string text(line.substr(textStart));
        if (!tooLong && EndsInOpenStringBlanks(text))
            warn(fileLine, "blanks at the end of an unclosed string are dropped");
        while (!text.empty() && IsBlank(text.back())) text.pop_back();
        if (number > highestLineNumber)
            warn(fileLine, "line number " + std::string(line.substr(start, digits - start)) +
                               " is beyond 65529");
        if (number < lastNumber && !text.empty() && !reordered) {
            warn(fileLine, "line " + std::to_string(number) + " after line " +
                               std::to_string(lastNumber) +
                               ": the lines are put in the order of their numbers");
            reordered = true;
        }
        lastNumber = std::max(lastNumber, number);
        if (text.empty()) {
            // A number alone removes its line, as the interpreter does.
            if (lines.erase(number) > 0)
                warn(fileLine, "the number " + std::to_string(number) + " alone removes its line");
            continue;
        }
        ProgramLine& kept = lines[number];
        if (!kept.text.empty())
            warn(fileLine, "line " + std::to_string(number) + " again: it replaces the one before");
        kept.fileLine = fileLine;
        kept.tooLong = tooLong;
        kept.text = std::move(text);  // unnumbered lines after the one replaced stay
        lastKept = number;
    }

    // The lines something refers to.
    std::map<std::int64_t, Scan> scans;
    std::set<std::int64_t> targets;
    for (const auto& [number, line] : lines) {
        Scan scan = Scanner(line.text).Run();
        for (const LineReference& reference : scan.references) {
            if (lines.count(reference.number))
                targets.insert(reference.number);
            else
                warn(line.fileLine, "no line " + std::string(line.text.substr(reference.offset,
                                                                              reference.length)));
        }
        scans.emplace(number, std::move(scan));
    }

    std::set<std::int64_t> labelled;
    // A comment made of a line without a number may lose its end: the
    // interpreter would not load that line at all.
    const auto emit = [&](const std::string& text, std::int64_t fromLine, bool stray = false,
                          bool tooLong = false) {
        if (text.size() > maxTextLength || tooLong) {
            if (stray)
                warn(fromLine, "longer than 255 characters: numbering cuts it");
            else
                refuse(fromLine,
                       "longer than 255 characters in the label form: numbering would "
                       "cut it");
        }
        form.text += text;
        form.text += "\r\n";
    };
    for (const auto& [fromLine, comment] : leadingComments) emit(comment, fromLine, true);
    for (const auto& [number, line] : lines) {
        const Scan& scan = scans.at(number);
        const Changes changes = ChangesOf(line.text, scan);
        // The blanks numbering would make of TABs outside strings and DATA
        // items are written in the label form already: numbering counts
        // quotes after REM as strings, and would warn of them.
        std::string text = line.text;
        if (!changes.tabInValue) std::replace(text.begin(), text.end(), '\t', ' ');
        // The text with every reference to an existing line as its label.
        std::string rewritten;
        std::size_t copied = 0;
        bool references = false;
        for (const LineReference& reference : scan.references) {
            if (!lines.count(reference.number)) continue;
            rewritten.append(text, copied, reference.offset - copied);
            rewritten += LabelName(reference.number);
            copied = reference.offset + reference.length;
            references = true;
        }
        rewritten.append(text, copied);

        const bool target = targets.count(number) > 0;
        const char first = text.front();
        // Lines the label form would read as another form.
        const bool otherForm =
            first == '=' || first == '!' || first == '%' || first == '[' || IsDigit(first);
        const std::string label = LabelName(number);

        const bool textBlanks = changes.textBlanks || changes.dataBlanks;
        if (changes.tabInValue)
            refuse(line.fileLine,
                   "a TAB in a string or inside a DATA item: numbering would make it a blank");
        else if (changes.tabInComment)
            warn(line.fileLine, "a TAB in a comment or between DATA items becomes a blank");
        if (first == '\'') {
            // A comment is written as it is.
            emit(target ? label + " " + text : text, line.fileLine, false, line.tooLong);
        } else if (!references && !target &&
                   (otherForm || changes.bracket || changes.codeBlanks || textBlanks)) {
            // Verbatim: written exactly as it is.
            emit("!" + text, line.fileLine, false, line.tooLong);
        } else if (!references && (changes.bracket || changes.dataBlanks)) {
            // Verbatim, with the label it needs on a line of its own just
            // before it: jumps to it land there and go on to the line.
            warn(line.fileLine, "the label of line " + std::to_string(number) +
                                    " stands on a line of its own before it");
            emit(label, line.fileLine);
            emit("!" + text, line.fileLine, false, line.tooLong);
        } else {
            // Behind a label the text is a statement whatever its first
            // character; runs of blanks in code become one blank.
            if (changes.bracket)
                refuse(line.fileLine,
                       "a bracket outside strings in a line with references: "
                       "numbering would read it as a label");
            else if (changes.dataBlanks)
                refuse(line.fileLine,
                       "blanks inside a DATA item in a line with references: "
                       "numbering would run them together");
            else if (changes.textBlanks)
                warn(line.fileLine, "blanks after REM or between DATA items will run together");
            emit(target || otherForm ? label + " " + rewritten : rewritten, line.fileLine, false,
                 line.tooLong);
            if (target || otherForm) labelled.insert(number);
        }
        if (target) labelled.insert(number);
        for (const auto& [fromLine, comment] : line.comments) emit(comment, fromLine, true);
    }
    form.labels = static_cast<int>(labelled.size());
    form.numberedLines = static_cast<int>(lines.size());
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message& a, const Message& b) { return a.fileLine < b.fileLine; });
    for (const Message& message : messages) {
        std::string& text = form.messages.emplace_back();
        AppendDiagnostic(text, fileName, message.fileLine,
                         message.error ? Severity::error : Severity::warning, message.what);
    }
    return form;
}

}  // namespace numberer
