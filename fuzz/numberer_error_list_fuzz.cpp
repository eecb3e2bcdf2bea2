// numberer's list of source errors on any reports of two passes, line after
// line, as the passes make them, enough of them to pass the thousand the
// list shows: it shows the first thousand of the whole list, in order, then
// "… and N more" with N the rest exactly, and CountErrors counts the errors
// of the whole list. The whole list is made here by its rule: at each line,
// pass 1's reports when pass 2 repeats them one for one, else those of pass
// 1 that pass 2 does not repeat and then pass 2's.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "numberer/record/job.hpp"

namespace {

struct Report {
    int kind;
    std::string name;
    bool operator==(const Report&) const = default;
};

struct Line {
    std::int64_t sequence;
    std::vector<Report> first, second;  // of pass 1, of pass 2
};

constexpr const char* messages[] = {"Number Exceeds65529",   "Undefined Symbol",
                                    "Include File Ignored",  "Duplicate Symbol",
                                    "Symbol Table Overflow", "line cut at 255 characters",
                                    "a message of its own",  "TAB in a string becomes a blank"};
constexpr int kinds = sizeof messages / sizeof messages[0];
bool warning(int kind) { return kind == 5 || kind == 7; }

std::vector<Report> reports(fuzzing::Input& in) {
    std::vector<Report> out(in.below(4));
    for (Report& r : out) {
        r.kind = static_cast<int>(in.below(kinds));
        const unsigned name = in.below(4);
        r.name = name == 0 ? "" : std::string(1, static_cast<char>('A' + name));
    }
    return out;
}

std::string shown(std::int64_t sequence, const Report& r) {
    std::string text = ":" + std::to_string(sequence) + ": " +
                       (warning(r.kind) ? "warning: " : "error: ") + messages[r.kind];
    if (!r.name.empty()) text += ": " + r.name;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    // A pattern of lines, repeated so that the list grows past its thousand.
    const unsigned times = 1 + in.below(400);
    std::vector<Line> pattern(1 + in.below(12));
    for (Line& line : pattern) {
        line.sequence = 1 + in.below(3);  // the step from the line before
        line.first = reports(in);
        switch (in.below(4)) {
        case 0: line.second = line.first; break;  // repeated one for one
        case 1:
            line.second = line.first;
            if (!line.second.empty()) line.second.pop_back();
            break;
        case 2: {
            line.second = line.first;
            const std::vector<Report> more = reports(in);
            line.second.insert(line.second.begin(), more.begin(), more.end());
            break;
        }
        default: line.second = reports(in); break;
        }
    }
    std::vector<Line> lines;
    std::int64_t sequence = 0;
    for (unsigned t = 0; t < times; ++t)
        for (const Line& line : pattern) {
            lines.push_back(line);
            lines.back().sequence = sequence += line.sequence;
        }

    const std::unique_ptr<numberer::Job> job = numberer::CreateJob();
    if (!job) return 0;
    numberer::ForgetErrors(*job);
    for (const std::uint8_t pass : {1, 2}) {
        job->state.pass = pass;
        if (pass == 2) numberer::BeginRepeatingErrors(*job);
        for (const Line& line : lines) {
            job->state.sourceLineCount = line.sequence;
            for (const Report& r : pass == 1 ? line.first : line.second)
                numberer::KeepError(*job, r.name, messages[r.kind]);
        }
    }
    numberer::SettleErrorLine(*job);

    std::vector<std::string> whole;
    std::size_t errors = 0;
    auto list = [&](std::int64_t at, const Report& r) {
        whole.push_back(shown(at, r));
        errors += warning(r.kind) ? 0 : 1;
    };
    for (const Line& line : lines) {
        if (!line.second.empty() && line.second == line.first) {
            for (const Report& r : line.first) list(line.sequence, r);
            continue;
        }
        std::vector<bool> repeated(line.first.size(), false);
        for (const Report& again : line.second)
            for (std::size_t k = 0; k < line.first.size(); ++k)
                if (!repeated[k] && line.first[k] == again) {
                    repeated[k] = true;
                    break;
                }
        for (std::size_t k = 0; k < line.first.size(); ++k)
            if (!repeated[k]) list(line.sequence, line.first[k]);
        for (const Report& r : line.second) list(line.sequence, r);
    }
    std::vector<std::string> expected(
        whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(whole.size(), numberer::listedErrors)));
    if (whole.size() > numberer::listedErrors)
        expected.push_back("\u2026 and " + std::to_string(whole.size() - numberer::listedErrors) +
                           " more");
    const std::vector<std::string> got = numberer::ErrorList(*job);
    if (got != expected) {
        std::size_t k = 0;
        while (k < got.size() && k < expected.size() && got[k] == expected[k]) ++k;
        FUZZ_CHECK(false, "the list shows the whole list's first thousand and counts the rest",
                   "first difference at entry " + std::to_string(k) + " of " +
                       std::to_string(expected.size()) + ": " +
                       (k < got.size() ? got[k] : "(none)") + " instead of " +
                       (k < expected.size() ? expected[k] : "(none)"));
    }
    FUZZ_CHECK(
        numberer::CountErrors(*job) == errors, "CountErrors counts the whole list's errors",
        std::to_string(numberer::CountErrors(*job)) + " instead of " + std::to_string(errors));
    return 0;
}
