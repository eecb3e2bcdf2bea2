// Numbered sequential files: byte-exact reads with the byte-26 end rule,
// writes, close, delete, rename and the listing. Devices and pipes are read
// 128 bytes at a time; regular files, whose bytes are the same however they
// are read, in large blocks.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/safe_output/safe_output.hpp"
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
    unsigned permissions = 0;  // the bits rwx for owner, group, others
    // When its contents or status last changed (ns): a file put in place of
    // another may get the same inode, never the same change.
    std::int64_t changeTime = 0;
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

    // Descriptor `descriptor` (standard input or output, say), duplicated,
    // as file `number` for input or output under `name`: read or written
    // from where it stands, never cut at its close. The rules and errors of
    // openFile's files otherwise; 54 for append.
    void openDescriptor(Int16 number, int descriptor, const Bytes& name, FileMode mode);

    // The file behind `path` may never be opened for output or append: an
    // attempt raises 55, as for a file open under another number.
    void protectFromWriting(const std::string& path);

    // ---- The output of a run: whole or not at all --------------------------
    //
    // openOutput opens output `number` for `name` without touching the file
    // the name reaches: the bytes go to a new, hidden file beside it (beside
    // a symbolic link's target), readable by this user only until it is
    // placed, when it takes the permission bits `permissions` (the umask
    // applies; the bits of a file it replaces are not loosened).
    // placeOutput later renames it over the name; closing the number, or
    // releaseOutputs, before that removes it, and an end from outside (the
    // end signals) removes it too, so the name keeps what it held. A name
    // that reaches a device or a pipe is opened and written directly,
    // without waiting for a reader (no reader: 68). See pc::SafeOutput.
    //
    // The name is held for this program from the open until releaseOutputs,
    // across the rename: another program (another sorvek) that holds it
    // makes openOutput raise 55, as does a file open under another number or
    // protected from writing. 64 for a name openFile refuses or one of 255
    // bytes or more; 75 for a folder, a file that may not be written, or a
    // folder where no file may be created; 76 for a missing folder; others
    // as the error table maps them.
    void openOutput(Int16 number, const Bytes& name, unsigned permissions = 0666);
    // What stood in the way of the output openOutput last refused, in words
    // (pc::SafeOutput::inTheWay); empty where the error says it.
    const std::string& outputInTheWay() const { return outputInTheWay_; }
    // What a placed output's name reaches: the file the run wrote, and its
    // size as written.
    struct PlacedOutput {
        FileIdentity identity;
        std::int64_t size = 0;
        std::int64_t changeTime = 0;  // as it stands under the name
        bool direct = false;          // a device or a pipe, written in place
    };
    // Output `number` (from openOutput) put in place: its bytes written out
    // and synced, the new file renamed over the name, the folder synced; the
    // number is free afterwards. A direct output is closed. Raises 58 when
    // the name now reaches another file than it did at the open, or the
    // same one changed since (or one, where it reached none), 61 when bytes could not be written,
    // and the error table; the new file is gone then and the name as it was (a folder that cannot
    // be synced raises its error with the file in place). Any other output is closed as a direct
    // one. 52 when not open, 54 for an input file.
    PlacedOutput placeOutput(Int16 number);
    // Every output not placed is removed (its number free) and every name
    // held goes free. Never fails.
    void releaseOutputs();
    // Whether another program holds `name` as its output now (see
    // openOutput); a rename onto it would take its place.
    static bool heldElsewhere(const Bytes& name);

    // Input file `number`: the bytes of it taken so far, and whether the
    // next one, as the last read or end test found it, is a byte 26 (the end
    // the read rule sees before the file's own end). Reads nothing. 52, 54.
    struct InputPlace {
        std::int64_t taken = 0;
        bool atEndMarker = false;
    };
    InputPlace inputPlace(Int16 number);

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

    // The quick forms of the cipher loop, which never fail and never call
    // the system. The bytes of input file `number` in its buffer, from the
    // next unread one: what readByte gives without asking the system, up to
    // a byte 26 among them (which ends the file). Empty for a number that is
    // not open for reading.
    std::span<const unsigned char> bufferedInput(Int16 number) const;
    // The first `count` of them read.
    void takeBufferedInput(Int16 number, std::size_t count);
    // The room left in what output file `number` holds back: as many bytes
    // as writeByte would only add there. Empty when writeByte has to write.
    std::span<unsigned char> outputRoom(Int16 number);
    // The first `count` bytes of that room written, as writeByte would.
    void addToOutput(Int16 number, std::size_t count);

    // Input file `number` to be held whole in its read buffer when it fits:
    // a read of it from its first byte that leaves room reads on to find
    // its end, so that heldInput holds it. Nothing for another file.
    void holdWhole(Int16 number) {
        const int n = number.value();
        if (n >= 0 && n < 16 && small_[n] && small_[n]->mode == FileMode::forInput)
            small_[n]->holdWhole = true;
    }
    // Input file `number` whole in its read buffer: from its first byte to
    // its first byte 26, or to its end when a read has found it there with
    // nothing of the file before the buffer. Empty otherwise.
    std::span<const unsigned char> heldInput(Int16 number) const;
    // Input file `number` read again from its first byte where heldInput
    // holds it: as rewindInput leaves an unchanged file, with no call to the
    // system and no look at its name.
    void rewindHeldInput(Int16 number) { small_[number.value()]->index = 0; }

    // Input file `number` read again from its first byte, when `name`
    // still reaches the same regular file and opening it again would raise
    // no error: then true, and the file is as closing and opening it again
    // would leave it. False, with nothing changed, when it has to be closed
    // and opened.
    bool rewindInput(Int16 number, const Bytes& name);

private:
    struct OpenFile {
        int number = 0;
        FileMode mode = FileMode::forInput;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        bool regular = false;
        std::string path;          // as the name rule resolved it
        bool syncAtClose = false;  // the close puts it on disk
        bool descriptor = false;   // taken from openDescriptor
        // Input: the read buffer and the next unread byte in it.
        std::unique_ptr<unsigned char[]> buffer;
        std::size_t capacity = 0, count = 0, index = 0;
        // Output and append: bytes not yet handed to the system, and the
        // offset of the first of them.
        std::unique_ptr<char[]> out;
        std::size_t outCount = 0;
        off_t position = 0;
        // A failed write found when flushing for another file's sake;
        // reported at this file's next write or its close.
        int deferredError = 0;
        // Input: the offset in the file of the buffer's first byte.
        std::int64_t bufferStart = 0;
        // Input: the last read found the end, and the buffer is as it left it.
        bool endRead = false;
        bool holdWhole = false;  // see FileTable::holdWhole
        // An output of openOutput written beside its name.
        bool replacing = false;
        std::unique_ptr<pc::SafeOutput> output;
    };
    static constexpr std::size_t outputBufferSize = 16384;  // see writeByte
    static constexpr unsigned char endMarker = 26;

    const OpenFile* small(Int16 number) const {
        const int n = number.value();
        return n >= 0 && n < 16 ? small_[n] : nullptr;
    }
    void adopt(int number, FileMode mode, int fd, const std::string& path, bool descriptor);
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
    std::vector<std::unique_ptr<pc::SafeOutput>> held_;  // placed, not yet released
    std::string outputInTheWay_;

    void checkOpening(const Bytes& name, Int16 number, FileMode mode, std::string& path);
    void discard(OpenFile& f);
    void erase(int number);
};

inline std::span<const unsigned char> FileTable::bufferedInput(Int16 number) const {
    const OpenFile* f = small(number);
    // Only an input file has a read buffer.
    if (!f) return {};
    return {f->buffer.get() + f->index, f->count - f->index};
}

inline std::span<const unsigned char> FileTable::heldInput(Int16 number) const {
    const OpenFile* f = small(number);
    if (!f || f->descriptor || f->bufferStart != 0 || f->count == 0) return {};
    const unsigned char* bytes = f->buffer.get();
    if (const void* end = std::memchr(bytes, endMarker, f->count))
        return {bytes, std::size_t(static_cast<const unsigned char*>(end) - bytes)};
    if (!f->endRead) return {};
    return {bytes, f->count};
}

inline void FileTable::takeBufferedInput(Int16 number, std::size_t count) {
    small_[number.value()]->index += count;
}

inline std::span<unsigned char> FileTable::outputRoom(Int16 number) {
    OpenFile* f = number.value() >= 0 && number.value() < 16 ? small_[number.value()] : nullptr;
    // Only the entry holding unwritten bytes has them, if any has.
    if (!f || f->mode == FileMode::forInput || f->deferredError || (pending_ && pending_ != f))
        return {};
    return {reinterpret_cast<unsigned char*>(f->out.get()) + f->outCount,
            outputBufferSize - f->outCount};
}

inline void FileTable::addToOutput(Int16 number, std::size_t count) {
    OpenFile* f = small_[number.value()];
    f->outCount += count;
    if (count != 0) pending_ = f;
}

}  // namespace sorvek
