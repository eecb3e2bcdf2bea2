// Label definitions: pass 1 enters every label in the job's symbol table and
// shows it on the progress screen.
#pragma once
#include <cstdint>
#include <string_view>

namespace numberer {

struct Job;

// Appends an entry and shows the count and the name, or reports "Symbol
// Table Overflow" when memory cannot hold the table.
void DefineSymbol(Job& job, std::string_view name, std::int32_t number);
// DefineSymbol unless the name is defined already ("Duplicate Symbol"; the
// first definition stays).
void DefineLabel(Job& job, std::string_view name, std::int32_t number);

}  // namespace numberer
