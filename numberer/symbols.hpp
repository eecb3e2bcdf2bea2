// The symbol table: label names and the line numbers pass 1 gives their
// lines, in one fixed array searched linearly.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "numberer/input_stack.hpp"

namespace numberer {

inline constexpr int symbolCapacity = 110;

struct Symbol {
    std::array<char, maxTextLength> name{};
    std::uint8_t length = 0;
    std::int32_t number = 0;

    std::string_view Name() const { return {name.data(), length}; }
};

struct SymbolTable {
    std::array<Symbol, symbolCapacity> entries{};
    std::uint8_t count = 0;  // entries 0 .. count-1 are in use, oldest first

    void Clear() { count = 0; }
};

// The number of the newest entry of that name, compared exactly; 0 when none
// (no stored number is ever 0).
std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name);

struct Job;

// Appends an entry and shows the count and the name, or reports "Symbol
// Table Overflow" when the table is full.
void DefineSymbol(Job& job, std::string_view name, std::int32_t number);
// DefineSymbol unless the name is defined already ("Duplicate Symbol"; the
// first definition stays).
void DefineLabel(Job& job, std::string_view name, std::int32_t number);

}  // namespace numberer
