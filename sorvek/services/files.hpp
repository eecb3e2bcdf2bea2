// Numbered sequential files: byte-exact reads through a 128-byte buffer with
// the byte-26 end rule, writes, close, delete, rename and the listing.
#pragma once
#include <cstddef>
#include <map>
#include <memory>

#include "sorvek/services/numbers.hpp"

namespace sorvek {

class Console;

enum class FileMode { forInput, forOutput, forAppend };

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
};

}  // namespace sorvek
