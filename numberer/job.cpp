/*
 * Sets up a run's job and keeps its source errors. Creation yields a null pointer when memory is
 * short; otherwise the job owns one block that the output file and the input levels share. Reports
 * go to the screen and into a list in which pass 2 marks the pass 1 reports it repeats, so that
 * the final list, sorted by line count, shows such an error once.
 */
#include "numberer/job.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace numberer {

namespace {

constexpr std::size_t memoryReserve = 40960;
constexpr std::size_t fileSlots = 1 + inputLevels;

}  // namespace

std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name) {
    // Searching from the end lets the newest of two equal names win: entries numbered 100, then
    // 200, give 200.
    for (int i = table.count - 1; i >= 0; --i) {
        const Symbol& entry = table.entries[static_cast<std::size_t>(i)];
        if (entry.length == name.size() && std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
            return entry.number;
    }
    return 0;
}

Job::Job(Console* console, std::unique_ptr<unsigned char[]> buffers)
    : screen(console), buffers_(std::move(buffers)) {
    output.Attach(buffers_.get());
    // The first 4096 bytes are the output file's; the four input levels divide the remaining
    // 16384.
    input.Attach(buffers_.get() + fileBufferSize);
    for (std::string* work : {&line, &label, &text, &rewritten, &reference})
        work->reserve(maxTextLength + 1);
}

namespace {

std::unique_ptr<Job> CreateJobOn(Console* console) {
    // Beyond the five buffers, a block of the reserve must still be free.
    const std::unique_ptr<unsigned char[]> reserve(new (std::nothrow) unsigned char[memoryReserve + 1]);
    std::unique_ptr<unsigned char[]> buffers(new (std::nothrow) unsigned char[fileSlots * fileBufferSize]);
    if (!reserve || !buffers)
        return nullptr;
    return std::unique_ptr<Job>(new (std::nothrow) Job(console, std::move(buffers)));
}

}  // namespace

std::unique_ptr<Job> CreateJob(Console& console) { return CreateJobOn(&console); }
std::unique_ptr<Job> CreateJob() { return CreateJobOn(nullptr); }

void ReportError(Job& job, std::int32_t number, std::string_view name, std::string_view message) {
    job.screen.ShowNumber(errorNumberField, number);
    job.screen.ShowText(errorNameField, name);
    job.screen.ShowText(errorMessageField, message);

    const std::int32_t sequence = job.state.sourceLineCount;
    if (job.state.pass == 2) {
        // The same report of pass 1 at this line, if any, is now repeated.
        const auto first = job.errors.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(job.firstPassErrors);
        // The binary search needs the pass 1 reports in rising sequence, which holds while they
        // are appended as lines are counted.
        auto at = std::lower_bound(
            first, last, sequence,
            [](const SourceError& error, std::int32_t s) { return error.sequence < s; });
        for (; at != last && at->sequence == sequence; ++at)
            if (!at->repeated && at->message == message && at->name == name) {
                // One report marks one earlier twin, so two equal errors on a line in both passes
                // still list as two.
                at->repeated = true;
                break;
            }
    }
    job.errors.push_back({sequence, CurrentPlace(job), std::string(message), std::string(name)});
}

SourcePlace CurrentPlace(const Job& job) {
    const InputStack& input = job.input;
    // With no level open there is no top file to ask, and -1 makes PlaceText leave the file name
    // out, as in ":12".
    if (input.depth() == 0)
        return {-1, job.state.sourceLineCount};
    return {input.source(input.depth()), input.top().LineNumber()};
}

std::string PlaceText(const Job& job, SourcePlace place) {
    std::string text;
    if (place.file >= 0 && static_cast<std::size_t>(place.file) < job.sourceFiles.size())
        text = job.sourceFiles[static_cast<std::size_t>(place.file)];
    text += ':';
    text += std::to_string(place.line);
    return text;
}

std::vector<std::string> ErrorList(const Job& job) {
    std::vector<const SourceError*> ordered;
    ordered.reserve(job.errors.size());
    for (const SourceError& error : job.errors)
        if (!error.repeated)
            ordered.push_back(&error);
    // Stable, so reports of one line keep the order they were made in.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const SourceError* a, const SourceError* b) { return a->sequence < b->sequence; });
    std::vector<std::string> list;
    list.reserve(ordered.size());
    for (const SourceError* error : ordered) {
        std::string text = PlaceText(job, error->place) + ": " + error->message;
        if (!error->name.empty())
            text += ": " + error->name;
        list.push_back(std::move(text));
    }
    return list;
}

}  // namespace numberer
