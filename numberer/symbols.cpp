/*
 * Enters labels with their number and place in the job's symbol table; a duplicate or an entry too
 * many is reported and leaves the table as it was.
 */
#include "numberer/symbols.hpp"

#include <algorithm>

#include "numberer/job.hpp"

namespace numberer {

void DefineSymbol(Job& job, std::string_view name, std::int32_t number) {
    SymbolTable& table = job.symbols;
    if (table.count >= symbolCapacity) {
        ReportError(job, job.state.sourceLineCount, name, "Symbol Table Overflow");
        return;
    }
    Symbol& entry = table.Append(name, number);
    name = entry.Name();
    entry.place = CurrentPlace(job);
    job.screen.ShowNumber(symbolCountField, table.count);
    job.screen.ShowText(lastSymbolField, name);
}

void DefineLabel(Job& job, std::string_view name, std::int32_t number) {
    // Lookup gives 0 for an unknown name, so only a number above 0 counts as defined.
    if (LookupSymbol(job.symbols, name) > 0)
        ReportError(job, job.state.sourceLineCount, name, "Duplicate Symbol");
    else
        DefineSymbol(job, name, number);
}

}  // namespace numberer
