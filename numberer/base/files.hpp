// The files of a run: the input and output files, each read or written
// through a fixed buffer, the stack of the main input file and its include
// files, and the file errors that end a run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <string_view>

#include "platform/safe_output/safe_output.hpp"

namespace numberer {

inline constexpr std::size_t fileBufferSize = 4096;
inline constexpr int inputLevels = 4;

// A failed create, open, read, write, close or replace, or a run stopped
// before it could write over its own source. Ends the run: the number is the
// dialogue's exit status and its message the one line on its screen; words
// say it for the command line ("cannot create out/x.bas: No such file or
// directory").
struct FileError {
    int number = 0;
    std::string message;
    std::string words;
};

enum class FileOperation { open, create, read, write, close, replace };

// The error number of a failed operation for an errno value: the DOS
// function codes for opening and creating, the disk read and write errors
// (100, 101) for transfers.
int FileErrorNumber(FileOperation operation, int err);
// The FileError of a failed operation on the named file; shown is the name
// as the user gave it (empty: the name itself).
FileError MakeFileError(FileOperation operation, int err, std::string_view name,
                        std::string_view shown = {});
// Throws it.
[[noreturn]] void ThrowFileError(FileOperation operation, int err, std::string_view name,
                                 std::string_view shown = {});

// What an input and an output file share: a buffer they do not own, the
// descriptor, and the names their errors report.
class BufferedFile {
public:
    void Attach(unsigned char* buffer) { buffer_ = buffer; }

protected:
    // Keeps the names for the errors (shown: as the user gave it).
    void Name(std::string_view name, std::string_view shown);
    [[noreturn]] void Fail(FileOperation operation, int err) const;
    // Opens the file the name reaches (found whatever the case of its
    // letters) and keeps the names; the descriptor is returned, not kept.
    // Throws FileError of the operation.
    int OpenDescriptor(std::string_view name, std::string_view shown, int flags,
                       FileOperation operation);
    // Throws FileError when the close fails; the file is closed either way.
    void CloseDescriptor();
    // Closes without reporting anything.
    void ReleaseDescriptor();

    unsigned char* buffer_ = nullptr;
    int fd_ = -1;
    std::size_t filled_ = 0;
    std::string name_, shown_;
};

// A file opened for reading. A carriage return, a line feed, or the two
// together end a line; byte 26 or the physical end ends the file.
class InputFile : public BufferedFile {
public:
    // Throws FileError.
    void Open(std::string_view name, std::string_view shown = {});
    // Reads from a descriptor opened without waiting (as Open opens it),
    // which it takes over. Throws FileError; the descriptor is closed then.
    void Adopt(int fd, std::string_view name, std::string_view shown = {});
    // True while a line is left to read. Throws FileError on a read failure.
    bool HasMoreLines();
    // The next line without its end, cut to 255 characters (the rest of a
    // longer line skipped). Throws FileError on a read failure.
    void ReadLine(std::string& line);
    // Throws FileError when the close fails; the file is closed either way.
    void Close() { CloseDescriptor(); }
    // Closes without reporting anything (used when a run is cut short).
    void Abandon() { ReleaseDescriptor(); }
    // The lines read since the file was opened: the number of the last one.
    std::int64_t LineNumber() const { return lineNumber_; }
    // Whether the last line read was longer than 255 characters.
    bool LineWasCut() const { return cut_; }

private:
    bool Refill();

    std::size_t position_ = 0;
    std::int64_t lineNumber_ = 0;
    bool atEnd_ = false;
    bool cut_ = false;
};

// An output written whole or not at all (pc::SafeOutput): the bytes go to a
// new hidden file beside the named one, which takes the named file's place,
// mode and owner only when the run has completed, synced to the disk. An
// output that exists and is not a regular file (a device, a pipe) cannot be
// replaced and is written directly, never waited for. Bytes go out exactly
// as given.
class OutputFile : public BufferedFile {
public:
    // Starts the output. Throws FileError (create): a directory, an existing
    // file that may not be written, a directory that does not exist, a pipe
    // without a reader, a name another run writes now.
    void Create(std::string_view name, std::string_view shown = {});
    // Starts an output for a descriptor that nothing can take back from (the
    // standard output): the bytes wait in an unnamed temporary file and go to
    // the descriptor at the commit. shown names it in errors. Throws
    // FileError (create).
    void CreateCopiedTo(int fd, std::string_view shown);
    // Throws FileError when the buffer cannot be written out.
    void Write(std::string_view bytes) {
        if (bytes.size() <= fileBufferSize - filled_) {
            std::memcpy(buffer_ + filled_, bytes.data(), bytes.size());
            filled_ += bytes.size();
            return;
        }
        WriteInParts(bytes);
    }
    // Writes out the buffer, syncs it and puts the new file in place of the
    // named one. Throws FileError; the named file is then as it was, and the
    // new one gone.
    void Commit();
    // Removes the new file without reporting anything; the named file stays
    // as it was.
    void Abandon();

private:
    void Flush();
    void WriteInParts(std::string_view bytes);
    void CopyOut();

    pc::SafeOutput output_;  // not open when direct
    int copyTo_ = -1;        // see CreateCopiedTo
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
    const InputFile& file(int level) const { return files_[static_cast<std::size_t>(level - 1)]; }
    const InputFile& top() const { return file(depth_); }

    // Where the lines of a level come from: an index the job keeps the shown
    // name under.
    int source(int level) const { return sources_[static_cast<std::size_t>(level - 1)]; }

    // Pushes an already checked file (used by OpenInputFile); shown is the
    // name as written, source its index.
    void Push(std::string_view name, std::string_view shown, int source);
    // The same for a file opened already (see InputFile::Adopt), of that
    // device and inode.
    void Push(int fd, std::string_view name, std::string_view shown, int source, dev_t device,
              ino_t inode);
    // Whether a level open now is the file of that device and inode.
    bool Holds(dev_t device, ino_t inode) const {
        for (int level = 1; level <= depth_; ++level) {
            const auto& id = identities_[static_cast<std::size_t>(level - 1)];
            if (id.device == device && id.inode == inode) return true;
        }
        return false;
    }
    // Pops the top level, closing its file.
    void Pop();
    // Closes every level without reporting anything.
    void Abandon();

private:
    std::array<std::string, inputLevels> names_;
    std::array<InputFile, inputLevels> files_;
    std::array<int, inputLevels> sources_{};
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::array<Identity, inputLevels> identities_{};
    int depth_ = 0;
};

}  // namespace numberer
