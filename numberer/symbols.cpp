#include "numberer/symbols.hpp"

#include <algorithm>
#include <cstring>

#include "numberer/driver.hpp"

namespace numberer {

std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name) {
    for (int i = table.count - 1; i >= 0; --i) {
        const Symbol& entry = table.entries[static_cast<std::size_t>(i)];
        if (entry.length == name.size() && std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
            return entry.number;
    }
    return 0;
}

void DefineSymbol(Job& job, std::string_view name, std::int32_t number) {
    SymbolTable& table = job.symbols;
    if (table.count >= symbolCapacity) {
        ReportError(job, job.state.sourceLineCount, name, "Symbol Table Overflow");
        return;
    }
    Symbol& entry = table.entries[table.count++];
    name = name.substr(0, maxTextLength);
    std::copy(name.begin(), name.end(), entry.name.begin());
    entry.length = static_cast<std::uint8_t>(name.size());
    entry.number = number;
    job.screen.ShowNumber(symbolCountField, table.count);
    job.screen.ShowText(lastSymbolField, name);
}

void DefineLabel(Job& job, std::string_view name, std::int32_t number) {
    if (LookupSymbol(job.symbols, name) > 0)
        ReportError(job, job.state.sourceLineCount, name, "Duplicate Symbol");
    else
        DefineSymbol(job, name, number);
}

}  // namespace numberer
