// The job record: everything one run works on (the answers, the state of
// the pass, the symbol table, the progress screen and the files), and the
// error report every part of a pass writes to.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "numberer/screen/console.hpp"
#include "numberer/base/diagnostics.hpp"
#include "numberer/base/filenames.hpp"
#include "numberer/base/files.hpp"
#include "numberer/screen/progress_screen.hpp"
#include "numberer/base/text.hpp"

namespace numberer {

struct JobSettings {
    std::string inputName;   // full name
    std::string outputName;  // full name
    // The names as the user gave them, for messages; empty: the full names.
    std::string inputShown, outputShown;
    // The full name of a label map written after the run, or empty. No
    // include may be it, as none may be the output.
    std::string mapName, mapShown;
    // The main file read from this descriptor (the standard input, kept in
    // a file of its own so that both passes read it), rewound for each pass;
    // -1: the main file is inputName. inputIdentity is what an include must
    // not be: the file the input came from, when it was one.
    int inputDescriptor = -1;
    FileIdentity inputIdentity;
    // The output written to this descriptor once it is complete (the
    // standard output); -1: the output is outputName.
    int outputDescriptor = -1;
    // The output replaces the old one even after errors in the source (the
    // dialogue, and --keep-going); otherwise an existing output stays as it
    // was and none is created.
    bool writeDespiteErrors = true;
    std::int32_t startingNumber = 100;
    std::int32_t increment = 10;
    bool suppressComments = false;
    bool eliminateBlanks = false;
    // One flag per digit: "0" (the plain variant) on, "1" to "9" off.
    std::array<bool, 10> conditionals{true,  false, false, false, false,
                                      false, false, false, false, false};
};

struct PassState {
    std::uint8_t pass = 0;
    std::int32_t currentLine = 0;      // the number the next numbered line gets
    std::int64_t sourceLineCount = 0;  // lines read in this pass, all files
    int filesOpened = 0;               // in this pass: the next file's source index
    bool undefinedReference = false;
    bool lineCut = false;  // the line being handled has its warning for a cut
};

// What a pass checks every file it opens against, found when it starts:
// the current directory and the files the run writes. Nothing the pass does
// changes them (the output's new file has a name of its own).
struct PassFiles {
    bool found = false;  // false: found at each opening
    std::string directory;
    FileIdentity output, map;
};

// A line of the source: its file (an index into Job::sourceFiles; -1 when no
// file is open) and its number within that file.
struct SourcePlace {
    int file = -1;
    std::int64_t line = 0;
};

// A source error as reported, kept for the list after the run. A long
// source can have one at every line in each pass, so it is small: its
// message and name are kept by the job (ErrorMessage, ErrorName).
struct SourceError {
    std::int64_t sequence = 0;  // the source line count: the order of the lines
    SourcePlace place;
    std::uint32_t nameStart = 0, nameLength = 0;  // in Job::errorNames
    std::uint16_t message = 0;  // the messages of the passes, then Job::otherMessages
    bool repeated = false;      // of pass 1: pass 2 reported it again
};

// The symbol table: label names and the line numbers pass 1 gives their
// lines, in the order of definition. It grows as labels are defined; the
// names are kept one after the other in one block.
struct Symbol {
    std::size_t nameStart = 0;  // in the table's names
    std::uint8_t nameLength = 0;
    std::int32_t number = 0;
    SourcePlace place;  // where it is defined
};

// Beside the entries, an index by name, so that a lookup costs the same
// whatever the count: each name's slot holds its newest entry.
class SymbolTable {
public:
    // The most entries the index can address; a smaller limit stands in for
    // a memory that holds no more.
    static constexpr std::size_t indexLimit = UINT32_MAX - 1;
    explicit SymbolTable(std::size_t limit = indexLimit);

    std::size_t Count() const { return entries_.size(); }
    // Entry i, oldest first.
    const Symbol& operator[](std::size_t i) const { return entries_[i]; }
    std::string_view Name(const Symbol& entry) const {
        return {names_.data() + entry.nameStart, entry.nameLength};
    }

    // Empty again; the memory stays for the next job, and the index takes
    // a new key.
    void Clear();
    // The key of the index's hash, new for each table and each run.
    using HashKey = std::array<std::uint64_t, 2>;
    // Appends the entry (the name cut to 255 characters), or nothing when
    // memory cannot hold it: the table is as it was.
    Symbol* Append(std::string_view name, std::int32_t number);
    // The newest entry of that name, or nothing.
    const Symbol* Find(std::string_view name) const;

private:
    std::size_t Hash(std::string_view name) const;
    // The index at twice the entries or more, a power of two.
    void Reindex(std::size_t slotCount);

    std::size_t limit_;
    std::vector<Symbol> entries_;
    std::string names_;
    std::vector<std::uint32_t> slots_;  // entry index + 1; 0: free
    HashKey key_;
};

// The number of the newest entry of that name, compared exactly; 0 when none
// (no stored number is ever 0).
std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name);

// The most source errors the list shows; past them one line counts the rest.
inline constexpr std::size_t listedErrors = 1000;

// The errors pass 1 reports beyond those it keeps, set aside in an unnamed
// file for pass 2 to find the ones it repeats: written in the order of
// their lines, read once in the same order. Throws FileError.
class ErrorsAside {
public:
    ErrorsAside() = default;
    ~ErrorsAside();
    ErrorsAside(const ErrorsAside&) = delete;
    ErrorsAside& operator=(const ErrorsAside&) = delete;
    // None set aside, the file closed.
    void Clear();
    void Put(std::int64_t sequence, std::uint16_t message, std::string_view name);
    // Pass 2 begins: from now on the errors are read back.
    void StartReading();
    // The first error set aside at line `sequence` of that message and name
    // that no earlier call took: true, and it is taken. Calls come in the
    // order of their lines.
    bool TakeRepeat(std::int64_t sequence, std::uint16_t message, std::string_view name);

private:
    void Flush();
    bool Fill(std::size_t wanted);
    int fd_ = -1;
    std::string out_;  // not yet written
    std::string in_;   // read, from at_ on not yet taken
    std::size_t at_ = 0;
    bool ended_ = false;
    // The errors set aside at line line_, read for the calls at that line.
    struct Entry {
        std::uint16_t message = 0;
        bool taken = false;
        std::string name;
    };
    std::int64_t line_ = -1;
    std::vector<Entry> entries_;
    // The next record read but not yet of line_'s.
    bool pending_ = false;
    std::int64_t pendingLine_ = 0;
    Entry pendingEntry_;
};

// The five file buffers are allocated once, with the job. A job without a
// console shows nothing and reads no keys.
struct Job {
    Job(Console* console, std::unique_ptr<unsigned char[]> buffers);

    JobSettings settings;
    PassState state;
    PassFiles passFiles;
    ProgressScreen screen;
    SymbolTable symbols;
    InputStack input;
    OutputFile output;
    // Per-line work texts, kept so that no line allocates.
    std::string line, label, text, rewritten, reference;
    // The names of the files read, as given, in the order they are first
    // opened; both passes open them in the same order.
    std::vector<std::string> sourceFiles;
    // Every source error of the run: those of pass 1, then those of pass 2.
    // Both passes take the same decisions, so most errors come twice.
    // (In blocks: a list that grows long is never copied.)
    std::deque<SourceError> errors;
    std::size_t firstPassErrors = 0;
    // Where pass 2 looks for the report of pass 1 it repeats: no earlier
    // error of pass 1 is at the line being read or later.
    std::size_t repeatCursor = 0;
    // The line whose errors pass 2 reports now: its count, and where its
    // errors of pass 2 and those of pass 1 start. A line whose errors repeat
    // those of pass 1 one for one keeps those of pass 1 only.
    struct ErrorLine {
        bool open = false;
        std::int64_t sequence = 0;
        std::size_t start = 0, firstPassStart = 0;
    } errorLine;
    // The names of the errors, one after the other, and the messages other
    // than those of the passes.
    std::string errorNames;
    std::vector<std::string> otherMessages;
    // Each pass keeps its first listedErrors errors (and the rest of the
    // line of the last), enough for the list; the others are only counted,
    // so that a source with an error on every line takes no memory for
    // them. Listed beyond those kept: how many, and how many are errors
    // rather than warnings.
    struct ErrorsBeyond {
        std::size_t kept[2] = {0, 0};
        std::int64_t lastKept[2] = {-1, -1};  // the line of each pass's last kept error
        bool full[2] = {false, false};        // the pass keeps no more
        std::uint64_t listed = 0, errors = 0;
    } beyond;
    ErrorsAside aside;

private:
    std::unique_ptr<unsigned char[]> buffers_;
};

// The job with its buffers, or nothing when there is not enough memory for
// them and a 40 960-byte block besides.
std::unique_ptr<Job> CreateJob(Console& console);
// The same without a screen.
std::unique_ptr<Job> CreateJob();

// Shows a source error: number, name and message replace the last error. It
// is kept for the list too, at the line being read.
void ReportError(Job& job, std::int64_t number, std::string_view name, std::string_view message);

// Keeps a warning at the line being read, for the list only: the screen
// shows errors, and a warning changes nothing there.
void ReportWarning(Job& job, std::string_view message);
inline constexpr std::string_view warningLineCut = "line cut at 255 characters";
inline constexpr std::string_view warningTabInString = "TAB in a string becomes a blank";
// The line being handled lost characters beyond the 255th: a warning, once
// for the line.
void NoteLineCut(Job& job);
// Keeps a report for the list, as ReportError does, without showing it.
void KeepError(Job& job, std::string_view name, std::string_view message);
// Whether a kept report is a warning.
bool IsWarning(const SourceError& error);
// The listed reports that are errors, not warnings.
std::size_t CountErrors(const Job& job);

// No source error kept or counted: a run begins.
void ForgetErrors(Job& job);
// Pass 1 has ended: the errors reported from now on are pass 2's, which
// repeat pass 1's where they can.
void BeginRepeatingErrors(Job& job);
// Pass 2 has ended, or moved on from the line of its last error: that
// line's errors are kept once when they repeat those of pass 1.
void SettleErrorLine(Job& job);
// The message and the name of a kept error.
std::string_view ErrorMessage(const Job& job, const SourceError& error);
std::string_view ErrorName(const Job& job, const SourceError& error);

// The place of the line being read: the top input level and its last line.
SourcePlace CurrentPlace(const Job& job);
// "FILE:LINE" of a place.
std::string PlaceText(const Job& job, SourcePlace place);
// The source errors and warnings, each once, in the order of their lines
// (the first listedErrors of them, then "… and N more" when there are more)
// (within a line, those only pass 1 reports first, then pass 2's in its
// order), as "FILE:LINE: error: message" with ": name" when there is a
// name, or "FILE:LINE: warning: message" (see AppendDiagnostic).
std::vector<std::string> ErrorList(const Job& job);
// The same list, each error followed by a line end, appended to text.
void AppendErrorList(const Job& job, std::string& text);
// The same written to a stream in large pieces.
void WriteErrorList(const Job& job, std::ostream& out);

}  // namespace numberer
