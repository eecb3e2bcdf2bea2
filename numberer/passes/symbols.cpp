/*
 * Enters labels in the job's symbol table and draws the new count and name. A refused label,
 * duplicate or without room, is only reported, against the current source line.
 */
#include "numberer/passes/symbols.hpp"

#include <algorithm>
#include <cstdint>

#include "numberer/record/job.hpp"

namespace numberer {

void DefineSymbol(Job& job, std::string_view name, std::int32_t number) {
    SymbolTable& table = job.symbols;
    Symbol* const entry = table.Append(name, number);
    if (entry == nullptr) {
        ReportError(job, job.state.sourceLineCount, name, "Symbol Table Overflow");
        return;
    }
    entry->place = CurrentPlace(job);
    // Counts beyond five digits take the columns they need, as every
    // number of the screen does.
    job.screen.ShowNumber(symbolCountField, static_cast<std::int64_t>(
                                                std::min<std::size_t>(table.Count(), INT32_MAX)));
    job.screen.ShowText(lastSymbolField, table.Name(*entry));
}

void DefineLabel(Job& job, std::string_view name, std::int32_t number) {
    // Zero stands for a name not found, so a label's number must be above 0 for a second
    // definition to be noticed.
    if (LookupSymbol(job.symbols, name) > 0)
        ReportError(job, job.state.sourceLineCount, name, "Duplicate Symbol");
    else
        DefineSymbol(job, name, number);
}

}  // namespace numberer
