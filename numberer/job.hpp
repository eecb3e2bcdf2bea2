// The job record: everything one run works on (the answers, the state of
// the pass, the symbol table, the progress screen and the files), and the
// error report every part of a pass writes to.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "numberer/console.hpp"
#include "numberer/files.hpp"
#include "numberer/progress_screen.hpp"
#include "numberer/text.hpp"

namespace numberer {

inline constexpr std::int32_t highestLineNumber = 65529;
inline constexpr int symbolCapacity = 110;

struct JobSettings {
    std::string inputName;   // full name
    std::string outputName;  // full name
    std::int32_t startingNumber = 100;
    std::int32_t increment = 10;
    bool suppressComments = false;
    bool eliminateBlanks = false;
    // One flag per digit: "0" (the plain variant) on, "1" to "9" off.
    std::array<bool, 10> conditionals{true, false, false, false, false,
                                      false, false, false, false, false};
};

struct PassState {
    std::uint8_t pass = 0;
    std::int32_t currentLine = 0;      // the number the next numbered line gets
    std::int32_t sourceLineCount = 0;  // lines read in this pass, all files
    bool undefinedReference = false;
};

// The symbol table: label names and the line numbers pass 1 gives their
// lines, in one fixed array searched linearly.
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

// The five file buffers are allocated once, with the job.
struct Job {
    Job(Console& console, std::unique_ptr<unsigned char[]> buffers);

    JobSettings settings;
    PassState state;
    ProgressScreen screen;
    SymbolTable symbols;
    InputStack input;
    OutputFile output;
    // Per-line work texts, kept so that no line allocates.
    std::string line, label, text, rewritten, reference;

private:
    std::unique_ptr<unsigned char[]> buffers_;
};

// The job with its buffers, or nothing when there is not enough memory for
// them and a 40 960-byte block besides.
std::unique_ptr<Job> CreateJob(Console& console);

// Shows a source error: number, name and message replace the last error.
void ReportError(Job& job, std::int32_t number, std::string_view name, std::string_view message);

}  // namespace numberer
