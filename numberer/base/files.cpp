/*
 * Reads input line by line and writes output through fixed buffers, and turns failed system calls
 * into FileError exceptions. An input goes from Open or Adopt through HasMoreLines and ReadLine,
 * with Refill fetching the next block; InputStack nests such inputs. An output starts with Create
 * or CreateCopiedTo, collects bytes by Write and Flush, and ends in Commit or Abandon. Buffers
 * must be attached before any transfer. Who closes an output's descriptor depends on how it was
 * started: the safe output while that is open, otherwise the file object.
 */
#include "numberer/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "numberer/base/filenames.hpp"
#include "numberer/base/scratch.hpp"
#include "numberer/base/text.hpp"
#include "platform/model/dosfs.hpp"

namespace numberer {

namespace {

constexpr unsigned char endOfFileByte = 26;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;

// A byte that ends a line or the file.
bool EndsLine(unsigned char c) {
    return c <= endOfFileByte && (c == carriageReturn || c == lineFeed || c == endOfFileByte);
}

// The first byte that ends a line or the file, or stop. Eight bytes at a
// time while none of them is below 27 (TABs and the other control
// characters make a word go byte by byte).
const unsigned char* FindLineEnd(const unsigned char* p, const unsigned char* stop) {
    // Subtracting 27 from each byte sets the high bit of those below 27, and ~word rules out bytes
    // that had it already. 13 - 27 gives 0xf2, a hit; 'A' (0x41) gives 0x26, none. A borrow can
    // mark a neighbour wrongly, but only next to a real hit, and the byte loop then decides.
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (stop - p >= 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since p may have any alignment.
        std::memcpy(&word, p, sizeof word);
        if (((word - ones * (endOfFileByte + 1)) & ~word & highs) != 0) {
            for (const unsigned char* end = p + 8; p != end; ++p)
                if (EndsLine(*p)) return p;
            continue;
        }
        p += 8;
    }
    while (p != stop && !EndsLine(*p)) ++p;
    return p;
}

int ConditionNumber(pc::fs::Condition condition) {
    using pc::fs::Condition;
    switch (condition) {
    case Condition::fileNotFound: return 2;
    case Condition::pathNotFound: return 3;
    case Condition::tooManyOpenFiles: return 4;
    case Condition::accessDenied: return 5;
    case Condition::invalidHandle: return 6;
    case Condition::outOfMemory: return 8;
    case Condition::invalidDrive: return 15;
    case Condition::notSameDevice: return 17;
    case Condition::writeProtected: return 150;
    case Condition::driveNotReady: return 152;
    case Condition::mediaError: return 154;
    case Condition::outOfPaper: return 159;
    case Condition::generalFailure: return 162;
    case Condition::diskFull: return 101;
    }
    // Reached for a condition that has no case above.
    return 5;
}

}  // namespace

int FileErrorNumber(FileOperation operation, int err) {
    switch (operation) {
    case FileOperation::open:
    case FileOperation::create:
    case FileOperation::replace: return ConditionNumber(pc::fs::conditionFromErrno(err));
    // For transfers the errno value does not change the number; it shows only in the words of the
    // error.
    case FileOperation::read: return 100;
    case FileOperation::write:
    case FileOperation::close: return 101;
    }
    return 101;
}

void ThrowFileError(FileOperation operation, int err, std::string_view name,
                    std::string_view shown) {
    throw MakeFileError(operation, err, name, shown);
}

FileError MakeFileError(FileOperation operation, int err, std::string_view name,
                        std::string_view shown) {
    // Both tables are indexed by the value of FileOperation, so their order must follow the enum.
    // Number 2 on opening gives "File error 2 opening X.BAS", with just the last part of the name,
    // while the words carry the name as shown.
    static constexpr std::array<std::string_view, 6> verbs{"opening", "creating", "reading",
                                                           "writing", "closing",  "replacing"};
    static constexpr std::array<std::string_view, 6> infinitives{"open",  "create", "read",
                                                                 "write", "close",  "replace"};
    const auto index = static_cast<std::size_t>(operation);
    const int number = FileErrorNumber(operation, err);
    std::string message = "File error " + std::to_string(number) + " " + std::string(verbs[index]) +
                          " " + FileNamePart(name);
    std::string words = "cannot " + std::string(infinitives[index]) + " " +
                        std::string(shown.empty() ? name : shown) + ": " + std::strerror(err);
    return FileError{number, std::move(message), std::move(words)};
}

void BufferedFile::Name(std::string_view name, std::string_view shown) {
    name_.assign(name);
    shown_.assign(shown);
}

void BufferedFile::Fail(FileOperation operation, int err) const {
    ThrowFileError(operation, err, name_, shown_);
}

int BufferedFile::OpenDescriptor(std::string_view name, std::string_view shown, int flags,
                                 FileOperation operation) {
    // The names are stored first because Fail reports them.
    Name(name, shown);
    const std::string path = PathOf(name);
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(operation, errno);
    return fd;
}

void BufferedFile::CloseDescriptor() {
    const int fd = fd_;
    // Cleared before the close, so that a throw leaves the object closed and a second call does
    // nothing. An interrupted close is not repeated: Linux has released the number by then, and it
    // may already belong to another file.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) Fail(FileOperation::close, errno);
}

void BufferedFile::ReleaseDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void InputFile::Open(std::string_view name, std::string_view shown) {
    // Opened without waiting, as the existence test opens it, so that a named
    // pipe without a writer reads as empty instead of stopping the run; the
    // reads themselves block as usual.
    Adopt(OpenDescriptor(name, shown, O_RDONLY | O_CLOEXEC | O_NONBLOCK, FileOperation::open), name,
          shown);
}

void InputFile::Adopt(int fd, std::string_view name, std::string_view shown) {
    Name(name, shown);
    // Opened with no status flag but that one, so clearing them all clears it.
    if (::fcntl(fd, F_SETFL, 0) < 0) {
        // Saved because the close may overwrite errno.
        const int err = errno;
        ::close(fd);
        Fail(FileOperation::open, err);
    }
    fd_ = fd;
    position_ = filled_ = 0;
    lineNumber_ = 0;
    atEnd_ = false;
}

bool InputFile::Refill() {
    // Once the end is seen, whether byte 26 or a read of zero bytes, the descriptor is not read
    // again.
    if (atEnd_) return false;
    ssize_t got;
    do got = ::read(fd_, buffer_, fileBufferSize);
    while (got < 0 && errno == EINTR);
    if (got < 0) Fail(FileOperation::read, errno);
    position_ = 0;
    filled_ = static_cast<std::size_t>(got);
    if (got == 0) atEnd_ = true;
    return got > 0;
}

bool InputFile::HasMoreLines() {
    if (atEnd_ || (position_ == filled_ && !Refill())) return false;
    // The byte is only looked at, not consumed, so asking repeatedly does not lose input.
    if (buffer_[position_] == endOfFileByte) {
        atEnd_ = true;
        return false;
    }
    return true;
}

void InputFile::ReadLine(std::string& line) {
    line.clear();
    // Counted before anything is read: a call at the end of the file gives an empty line and still
    // raises the number, so ask HasMoreLines first.
    ++lineNumber_;
    cut_ = false;
    for (;;) {
        if (position_ == filled_ && !Refill()) return;
        // Scan the buffered part for the end of the line in one go.
        const unsigned char* start = buffer_ + position_;
        const unsigned char* stop = buffer_ + filled_;
        const unsigned char* p = FindLineEnd(start, stop);
        // The line may already hold text from the previous block. With 200 characters there and
        // 100 more found, room is 55: 55 are added and the line counts as cut. Later blocks find
        // room 0 and are skipped up to the line end.
        const std::size_t room = maxTextLength - line.size();
        const auto found = static_cast<std::size_t>(p - start);
        cut_ |= found > room;
        line.append(reinterpret_cast<const char*>(start), std::min(room, found));
        position_ += static_cast<std::size_t>(p - start);
        if (p == stop) continue;
        if (*p == endOfFileByte) {
            atEnd_ = true;
            return;
        }
        ++position_;  // the carriage return or line feed
        // The pair may be split between two blocks, so a carriage return at the end of the buffer
        // fetches the next block before the line feed is looked for. Refill overwrites the buffer,
        // which does no harm here as the line's text is already copied.
        if (*p == carriageReturn && (position_ < filled_ || Refill()) &&
            buffer_[position_] == lineFeed)
            ++position_;
        return;
    }
}

void OutputFile::CreateCopiedTo(int fd, std::string_view shown) {
    Name(shown, shown);
    filled_ = 0;
    output_.abandon();
    copyTo_ = -1;
    fd_ = OpenScratchFile();
    if (fd_ < 0) Fail(FileOperation::create, errno);
    // Set last, so that a failed start does not leave Commit a target to copy to.
    copyTo_ = fd;
}

void OutputFile::CopyOut() {
    // Needs a flushed buffer: the scratch file must be complete, and the buffer is reused here for
    // the copying.
    if (::lseek(fd_, 0, SEEK_SET) != 0) Fail(FileOperation::write, errno);
    for (;;) {
        ssize_t got;
        do got = ::read(fd_, buffer_, fileBufferSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) Fail(FileOperation::write, errno);
        if (got == 0) return;
        for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
            const ssize_t wrote =
                ::write(copyTo_, buffer_ + done, static_cast<std::size_t>(got) - done);
            if (wrote < 0 && errno == EINTR) continue;
            // A write may take fewer bytes than offered, so the loop goes on from done. One that
            // takes none is reported as a full disk, since errno says nothing then.
            if (wrote <= 0) Fail(FileOperation::write, wrote < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(wrote);
        }
    }
}

void OutputFile::Create(std::string_view name, std::string_view shown) {
    Name(name, shown);
    filled_ = 0;
    copyTo_ = -1;
    // A replaced file keeps its mode and, where allowed, its owner.
    pc::SafeOutput::Options options;
    options.permissions = 07777;
    if (const int err = output_.open(PathOf(name), options)) {
        FileError error = MakeFileError(FileOperation::create, err, name_, shown_);
        // What the safe output refused for is named as it names it.
        if (!output_.inTheWay().empty())
            error.words =
                "cannot create " + (shown_.empty() ? name_ : shown_) + ": " + output_.inTheWay();
        throw error;
    }
    // A detached descriptor belongs to this object and is closed by it; otherwise fd_ is only
    // borrowed from output_, which closes it.
    fd_ = output_.direct() ? output_.detach() : output_.fd();
}

void OutputFile::Flush() {
    std::size_t done = 0;
    while (done < filled_) {
        const ssize_t wrote = ::write(fd_, buffer_ + done, filled_ - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int err = wrote < 0 ? errno : ENOSPC;
            // What could not be written is dropped, so that nothing tries
            // again.
            filled_ = 0;
            Fail(FileOperation::write, err);
        }
        done += static_cast<std::size_t>(wrote);
    }
    filled_ = 0;
}

// Flushes only when the buffer is full and bytes remain. With 4000 bytes buffered and 200 to
// write, 96 fill it, the flush empties it and 104 stay for later.
void OutputFile::WriteInParts(std::string_view bytes) {
    while (!bytes.empty()) {
        if (filled_ == fileBufferSize) Flush();
        const std::size_t part = std::min(bytes.size(), fileBufferSize - filled_);
        std::memcpy(buffer_ + filled_, bytes.data(), part);
        filled_ += part;
        bytes.remove_prefix(part);
    }
}

void OutputFile::Commit() {
    // Nothing was started or it has already ended, so a repeated commit has no effect.
    if (fd_ < 0) return;
    try {
        Flush();
        if (copyTo_ >= 0) CopyOut();
        copyTo_ = -1;
        // Direct and copied outputs end here; inside the try, so that a failed close is cleaned up
        // like a failed write.
        if (!output_.isOpen()) CloseDescriptor();
    } catch (...) {
        Abandon();
        throw;
    }
    if (!output_.isOpen()) return;
    // Synced and put in place by the safe output, which owns the descriptor.
    fd_ = -1;
    const int err = output_.place();
    // Asked before output_ is cleared, as it decides which operation the error names: replace when
    // the named file was left as it was, close when the new one is already there.
    const bool placed = output_.placed();
    output_.abandon();
    output_.release();
    // A folder that could not be synced: the file is in place all the same.
    if (err != 0) Fail(placed ? FileOperation::close : FileOperation::replace, err);
}

void OutputFile::Abandon() {
    // A borrowed descriptor is forgotten first, or ReleaseDescriptor would close it and output_
    // would close the same number again.
    if (output_.isOpen()) fd_ = -1;
    ReleaseDescriptor();
    filled_ = 0;
    copyTo_ = -1;
    output_.abandon();
}

void InputStack::Attach(unsigned char* buffers) {
    // Level 2 starts at byte 4096; the four levels need 16384 bytes, which must outlive their use
    // by the stack.
    for (int level = 1; level <= inputLevels; ++level)
        file(level).Attach(buffers + static_cast<std::size_t>(level - 1) * fileBufferSize);
}

void InputStack::Push(std::string_view name, std::string_view shown, int source) {
    // Opened before the depth grows, so that a throw leaves the stack as it was. There must be a
    // free level, that is, a depth below inputLevels.
    file(depth_ + 1).Open(name, shown);
    ++depth_;
    // Clears what an earlier file left at this level; a file pushed by name alone has no identity
    // that Holds could match.
    identities_[static_cast<std::size_t>(depth_ - 1)] = {};
    names_[static_cast<std::size_t>(depth_ - 1)].assign(name);
    sources_[static_cast<std::size_t>(depth_ - 1)] = source;
}

void InputStack::Push(int fd, std::string_view name, std::string_view shown, int source,
                      dev_t device, ino_t inode) {
    file(depth_ + 1).Adopt(fd, name, shown);
    ++depth_;
    identities_[static_cast<std::size_t>(depth_ - 1)] = {device, inode};
    names_[static_cast<std::size_t>(depth_ - 1)].assign(name);
    sources_[static_cast<std::size_t>(depth_ - 1)] = source;
}

void InputStack::Pop() {
    names_[static_cast<std::size_t>(depth_ - 1)].clear();
    // Taken before the depth drops, because top() depends on it. The close comes last: if it
    // throws, the level is already gone from the stack. At least one level must be open.
    InputFile& closing = top();
    --depth_;
    closing.Close();
}

void InputStack::Abandon() {
    // Goes from the top down and does nothing on an empty stack.
    for (; depth_ > 0; --depth_) {
        top().Abandon();
        names_[static_cast<std::size_t>(depth_ - 1)].clear();
    }
}

}  // namespace numberer
