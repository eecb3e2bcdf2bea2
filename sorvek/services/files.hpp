// Numbered sequential files: byte-exact reads through a 128-byte buffer with
// the byte-26 end rule, writes, close, delete, rename and the listing.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvek/services/numbers.hpp"

namespace sorvek {

class Console;

enum class FileMode { forInput, forOutput, forAppend };

// Which file a name or a number reaches: two names reach the same file when
// these agree, whatever their spelling.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
    FileIdentity identity;
    std::int64_t size = 0;
    bool regular = false;
};

class FileTable {
public:
    FileTable();
    ~FileTable();  // every byte written is on disk: closes all
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // 64 for an empty name or one with * or ?, 55 when the number is open,
    // 53 for a missing input file; other failures as the error table maps them.
    void openFile(Int16 number, const Bytes& name, FileMode mode);
    // -1 when nothing is left to read or the next byte is 26, else 0; 52, 54.
    Int16 atEndOfFile(Int16 number);
    // The next n bytes exactly; 62 at the end or at a byte 26 (left unread);
    // 52, 54; n < 0: 5.
    Bytes readBytes(Int16 number, Int16 count);
    // 52, 54; 61 when the device is full (no later than the close).
    void writeText(Int16 number, const Bytes& text);
    // Not open: nothing happens. A failed flush raises 61.
    void closeFile(Int16 number);
    void closeAllFiles();
    // Empty name: 5; missing: 53.
    void deleteFile(const Bytes& name);
    // 64, 53, 58, 74 and the error table.
    void renameFile(const Bytes& oldName, const Bytes& newName);
    // The current directory in 18-character cells and the free-space line.
    void listDirectory(Console& console);

    bool isOpen(Int16 number) const;

    // The file an open number reaches, as it is now; 52 when not open.
    FileStatus status(Int16 number) const;
    // The file a name reaches now, after the name rule; nothing when none.
    static std::optional<FileStatus> statusOf(const Bytes& name);

    // The file behind `path` may never be opened for output or append: an
    // attempt raises 55, as for a file open under another number.
    void protectFromWriting(const std::string& path);

    // The close of file `number` (open for output or append) also puts its
    // bytes and its directory entry on disk; a close that cannot raises the
    // error. 52 when not open, 54 for an input file.
    void syncAtClose(Int16 number);

    // Writes blanks over the whole length of the file `name` reaches, in
    // place: it is not emptied first, so the blanks go into the file's own
    // blocks where the file system keeps data in place, and they are on disk
    // when this returns. Only a regular file that is `expected` is written:
    // otherwise 75 and the file is left as it was. 5 for an empty name, 64,
    // 53 when the name reaches no file, 61 and the error table.
    void overwriteWithBlanks(const Bytes& name, const FileIdentity& expected);

    // The one-byte forms of readBytes and writeText for the cipher loop:
    // the same rules and errors, without building a string.
    unsigned char readByte(Int16 number);
    void writeByte(Int16 number, unsigned char byte);

private:
    struct OpenFile;
    OpenFile& find(Int16 number);
    OpenFile& findForReading(Int16 number);
    OpenFile& findForWriting(Int16 number);
    bool refill(OpenFile& f);
    int peek(OpenFile& f);
    void flushPending();
    void append(OpenFile& f, const char* data, std::size_t size);

    std::map<int, std::unique_ptr<OpenFile>> open_;
    OpenFile* small_[16] = {};     // numbers 0..15 without a map search
    OpenFile* pending_ = nullptr;  // the one entry holding unwritten bytes
    std::vector<std::string> protected_;
};

}  // namespace sorvek
