// The files of a run: the input and output files, each read or written
// through a fixed buffer, the stack of the main input file and its include
// files, and the file errors that end a run.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace numberer {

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

// What an input and an output file share: a buffer they do not own, the
// descriptor, and the name their errors report.
class BufferedFile {
public:
    void Attach(unsigned char* buffer) { buffer_ = buffer; }
    bool IsOpen() const { return fd_ >= 0; }

protected:
    // Opens the file the name reaches (found whatever the case of its
    // letters) and keeps the name; the descriptor is returned, not kept.
    // Throws FileError of the operation.
    int OpenDescriptor(std::string_view name, int flags, FileOperation operation);
    // Throws FileError when the close fails; the file is closed either way.
    void CloseDescriptor();
    // Closes without reporting anything.
    void ReleaseDescriptor();

    unsigned char* buffer_ = nullptr;
    int fd_ = -1;
    std::size_t filled_ = 0;
    std::string name_;
};

// A file opened for reading. A carriage return ends a line and a line feed
// right after it is skipped; byte 26 or the physical end ends the file.
class InputFile : public BufferedFile {
public:
    // Throws FileError.
    void Open(std::string_view name);
    // True while a line is left to read. Throws FileError on a read failure.
    bool HasMoreLines();
    // The next line without its end, cut to 255 characters (the rest of a
    // longer line skipped). Throws FileError on a read failure.
    void ReadLine(std::string& line);
    // Throws FileError when the close fails; the file is closed either way.
    void Close() { CloseDescriptor(); }
    // Closes without reporting anything (used when a run is cut short).
    void Abandon() { ReleaseDescriptor(); }

private:
    bool Refill();

    std::size_t position_ = 0;
    bool atEnd_ = false;
};

// A file created for writing. Bytes go out exactly as given.
class OutputFile : public BufferedFile {
public:
    // Creates the named file, replacing any file of that name. Throws
    // FileError.
    void Create(std::string_view name);
    // Throws FileError when the buffer cannot be written out.
    void Write(std::string_view bytes);
    // Writes out the buffer and closes. Throws FileError.
    void Close();
    // Writes out what it can and closes without reporting anything.
    void Abandon();

private:
    void Flush();
};

// The main file and its include files: levels 1 to depth are open; the top
// level is the one read.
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

}  // namespace numberer
