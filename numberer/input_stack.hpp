// The input side of numberer: texts of at most 255 characters, files read
// line by line through fixed buffers, and the stack of the main file and its
// include files, four levels at most.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace numberer {

// Texts longer than this are cut without error.
inline constexpr std::size_t maxTextLength = 255;
inline constexpr std::size_t fileBufferSize = 4096;
inline constexpr int inputLevels = 4;

// A failed create, open, read, write or close. Ends the run: the number is
// the exit status, the message names it.
struct FileError {
    int number = 0;
    std::string message;
};

enum class FileOperation { open, create, read, write, close };

// The error number of a failed operation for an errno value: the DOS
// function codes for opening and creating, the disk read and write errors
// (100, 101) for transfers.
int FileErrorNumber(FileOperation operation, int err);
// Throws the FileError of a failed operation on the named file.
[[noreturn]] void ThrowFileError(FileOperation operation, int err, std::string_view name);

// Blanks at both ends removed.
void TrimBlanks(std::string& text);
// Letters a to z become A to Z; every other byte stays.
void UpperCase(std::string& text);

// True when the two names reach the same file: equal resolved full names, or
// the same device and inode when both exist.
bool SameFile(std::string_view a, std::string_view b);

// A file opened for reading through a buffer it does not own. A carriage
// return ends a line and a line feed right after it is skipped; byte 26 or
// the physical end ends the file.
class InputFile {
public:
    void Attach(unsigned char* buffer) { buffer_ = buffer; }
    // Opens the named file (its name found whatever the case of its letters).
    // Throws FileError.
    void Open(std::string_view name);
    bool IsOpen() const { return fd_ >= 0; }
    // True while a line is left to read. Throws FileError on a read failure.
    bool HasMoreLines();
    // The next line without its end, cut to 255 characters (the rest of a
    // longer line skipped). Throws FileError on a read failure.
    void ReadLine(std::string& line);
    // Throws FileError when the close fails; the file is closed either way.
    void Close();
    // Closes without reporting anything (used when a run is cut short).
    void Abandon();

private:
    bool Refill();

    unsigned char* buffer_ = nullptr;
    int fd_ = -1;
    std::size_t position_ = 0, filled_ = 0;
    bool atEnd_ = false;
    std::string name_;
};

// Levels 1 to depth are open; the top level is the one read.
class InputStack {
public:
    // Four buffers of fileBufferSize bytes, one per level.
    void Attach(unsigned char* buffers);
    int depth() const { return depth_; }
    // The name stored at a level (1 to 4): empty when the level is free.
    const std::string& name(int level) const { return names_[static_cast<std::size_t>(level - 1)]; }
    InputFile& file(int level) { return files_[static_cast<std::size_t>(level - 1)]; }
    InputFile& top() { return file(depth_); }

    // Pushes an already checked file (used by OpenInputFile).
    void Push(std::string_view name);
    // Pops the top level, closing its file.
    void Pop();
    // Closes every level without reporting anything.
    void Abandon();

private:
    std::array<std::string, inputLevels> names_;
    std::array<InputFile, inputLevels> files_;
    int depth_ = 0;
};

struct Job;

// Pushes the named file on the input stack and shows it; false when it is
// refused: the stack is full, the name is the output file's or that of an
// open level, or no readable file has that name.
bool OpenInputFile(Job& job, std::string_view name);
// Pops (and clears on the screen) every level that has no line left; true
// when no level is left.
bool InputExhausted(Job& job);

}  // namespace numberer
