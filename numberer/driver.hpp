// The main program of numberer: job settings, pass state, the progress
// screen with its error report, the questions and the two passes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "numberer/console.hpp"
#include "numberer/input_stack.hpp"
#include "platform/machine.hpp"
#include "numberer/output.hpp"
#include "numberer/symbols.hpp"

namespace numberer {

inline constexpr std::int32_t highestLineNumber = 65529;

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

// A live field of the progress screen: 1-based row and column, width.
struct ScreenField {
    int row, column, width;
};

inline constexpr ScreenField outputNameField{2, 2, 12};
inline constexpr ScreenField passField{2, 21, 5};
inline constexpr ScreenField lineCountField{3, 21, 5};
inline constexpr ScreenField symbolCountField{2, 34, 5};
inline constexpr ScreenField lastSymbolField{3, 27, 12};
inline constexpr ScreenField errorNumberField{5, 21, 5};
inline constexpr ScreenField errorNameField{5, 27, 12};
inline constexpr ScreenField errorMessageField{7, 15, 24};
// Input stack levels 1 to 4 on rows 4 to 7.
constexpr ScreenField InputLevelField(int level) { return {3 + level, 2, 12}; }

// The fixed text of row 7 until the first error replaces it.
inline constexpr std::string_view idleMessage = " Labels become numbers  ";
static_assert(idleMessage.size() == 24);

class ProgressScreen {
public:
    explicit ProgressScreen(Console& console) : console_(console) {}
    Console& console() { return console_; }

    // The eight template rows from row 1, column 1.
    void DrawTemplate();
    // Right-aligned in the width (wider numbers take the columns they need).
    void ShowNumber(ScreenField field, std::int32_t number);
    // Left-aligned, padded with blanks and cut to the width.
    void ShowText(ScreenField field, std::string_view text);

private:
    Console& console_;
};

// Everything one run works on. The five file buffers are allocated once,
// with the job.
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

// The conditional selection: Enter or Esc accepts, "0" switches the plain
// variant, "1" to "9" switch their digit and the plain variant off.
void SelectConditionals(Console& console, std::array<bool, 10>& flags);
// All questions of a job, from the cursor on; the output file is asked again
// while it is the input file.
void AskQuestions(Job& job);
// Both passes, the closing line and the close of the output file. Throws
// FileError.
void RunPasses(Job& job);

// The whole program; returns the exit status (the error number after a failed
// file operation).
int RunNumberer(pc::Machine& machine);

}  // namespace numberer
