#include "numberer/job.hpp"

#include <cstring>
#include <new>

namespace numberer {

namespace {

constexpr std::size_t memoryReserve = 40960;
constexpr std::size_t fileSlots = 1 + inputLevels;

}  // namespace

std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name) {
    for (int i = table.count - 1; i >= 0; --i) {
        const Symbol& entry = table.entries[static_cast<std::size_t>(i)];
        if (entry.length == name.size() && std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
            return entry.number;
    }
    return 0;
}

Job::Job(Console& console, std::unique_ptr<unsigned char[]> buffers)
    : screen(console), buffers_(std::move(buffers)) {
    output.Attach(buffers_.get());
    input.Attach(buffers_.get() + fileBufferSize);
    for (std::string* work : {&line, &label, &text, &rewritten, &reference})
        work->reserve(maxTextLength + 1);
}

std::unique_ptr<Job> CreateJob(Console& console) {
    // Beyond the five buffers, a block of the reserve must still be free.
    const std::unique_ptr<unsigned char[]> reserve(new (std::nothrow) unsigned char[memoryReserve + 1]);
    std::unique_ptr<unsigned char[]> buffers(new (std::nothrow) unsigned char[fileSlots * fileBufferSize]);
    if (!reserve || !buffers)
        return nullptr;
    return std::unique_ptr<Job>(new (std::nothrow) Job(console, std::move(buffers)));
}

void ReportError(Job& job, std::int32_t number, std::string_view name, std::string_view message) {
    job.screen.ShowNumber(errorNumberField, number);
    job.screen.ShowText(errorNameField, name);
    job.screen.ShowText(errorMessageField, message);
}

}  // namespace numberer
