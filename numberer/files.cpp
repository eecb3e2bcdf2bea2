/*
 * Gives the passes buffered line input, nested to a fixed depth, and buffered output on top of
 * POSIX descriptors. Input is refilled block by block and cut into lines at carriage returns, and
 * byte 26 ends a file early. Output collects in a buffer that goes to the descriptor when full and
 * on closing. Failures are thrown as FileError with a number and a message. Close reports errors,
 * while Abandon suppresses them for use during cleanup. The buffers come from outside through
 * Attach, which must precede any reading or writing.
 */
#include "numberer/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "numberer/filenames.hpp"
#include "numberer/text.hpp"
#include "platform/dosfs.hpp"

namespace numberer {

namespace {

constexpr unsigned char endOfFileByte = 26;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;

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
    // A value outside the listed conditions counts as access denied.
    return 5;
}

}  // namespace

// The errno value matters just for open and create. A failed read gives 100 and a failed write or
// close 101, whatever the cause.
int FileErrorNumber(FileOperation operation, int err) {
    switch (operation) {
    case FileOperation::open:
    case FileOperation::create:
        return ConditionNumber(pc::fs::conditionFromErrno(err));
    case FileOperation::read:
        return 100;
    case FileOperation::write:
    case FileOperation::close:
        return 101;
    }
    return 101;
}

void ThrowFileError(FileOperation operation, int err, std::string_view name) {
    // Indexed by the value of the operation, so the order must match the enumerators of
    // FileOperation.
    static constexpr std::array<std::string_view, 5> verbs{"opening", "creating", "reading",
                                                           "writing", "closing"};
    const int number = FileErrorNumber(operation, err);
    // Number 5 for creating SUB reads "File error 5 creating SUB"; a directory in front of the
    // name is left out.
    std::string message = "File error " + std::to_string(number) + " " +
                          std::string(verbs[static_cast<std::size_t>(operation)]) + " " +
                          FileNamePart(name);
    throw FileError{number, std::move(message)};
}

int BufferedFile::OpenDescriptor(std::string_view name, int flags, FileOperation operation) {
    // Kept because later read, write and close errors name the file.
    name_.assign(name);
    const std::string path = PathOf(name);
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowFileError(operation, errno, name);
    return fd;
}

void BufferedFile::CloseDescriptor() {
    const int fd = fd_;
    // Cleared before the close, so that a throw cannot lead to a second close of the same
    // descriptor. An interrupted close is neither repeated nor reported.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowFileError(FileOperation::close, errno, name_);
}

void BufferedFile::ReleaseDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void InputFile::Open(std::string_view name) {
    // Opened without waiting, as the existence test opens it, so that a named
    // pipe without a writer reads as empty instead of stopping the run; the
    // reads themselves block as usual.
    const int fd = OpenDescriptor(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, FileOperation::open);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        // Saved first, because close may change errno. The descriptor is not in fd_ yet, so it has
        // to be closed by hand on this path.
        const int err = errno;
        ::close(fd);
        ThrowFileError(FileOperation::open, err, name);
    }
    fd_ = fd;
    position_ = filled_ = 0;
    atEnd_ = false;
}

// Overwrites the buffer, so it may be called only when all its bytes are used up. A short read is
// normal; zero bytes mean the end. Once atEnd_ is set, by that or by byte 26, nothing more is
// read.
bool InputFile::Refill() {
    if (atEnd_)
        return false;
    ssize_t got;
    do
        got = ::read(fd_, buffer_, fileBufferSize);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        ThrowFileError(FileOperation::read, errno, name_);
    position_ = 0;
    filled_ = static_cast<std::size_t>(got);
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

// Looks at the next byte without consuming it, which may take a read. A file that starts with byte
// 26 has no lines.
bool InputFile::HasMoreLines() {
    if (atEnd_ || (position_ == filled_ && !Refill()))
        return false;
    if (buffer_[position_] == endOfFileByte) {
        atEnd_ = true;
        return false;
    }
    return true;
}

// The bytes AB, 13, 10, C give the lines AB and C; the last line needs no terminator. A line feed
// without a carriage return before it stays in the line as data.
void InputFile::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        if (position_ == filled_ && !Refill())
            return;
        // Scan the buffered part for the end of the line in one go.
        const unsigned char* start = buffer_ + position_;
        const unsigned char* stop = buffer_ + filled_;
        const unsigned char* p = start;
        while (p != stop && *p != carriageReturn && *p != endOfFileByte)
            ++p;
        // Text beyond maxTextLength is dropped, but the position still moves past it, so the
        // excess does not turn up as the next line.
        const std::size_t room = maxTextLength - line.size();
        line.append(reinterpret_cast<const char*>(start),
                    std::min(room, static_cast<std::size_t>(p - start)));
        position_ += static_cast<std::size_t>(p - start);
        if (p == stop)
            continue;
        if (*p == endOfFileByte) {
            atEnd_ = true;
            return;
        }
        ++position_;  // the carriage return
        // The line feed may be the first byte of the next block, hence the refill. At the end of
        // the file Refill returns false and the buffer is not looked at.
        if ((position_ < filled_ || Refill()) && buffer_[position_] == lineFeed)
            ++position_;
        return;
    }
}

void OutputFile::Create(std::string_view name) {
    fd_ = OpenDescriptor(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FileOperation::create);
    filled_ = 0;
}

void OutputFile::Flush() {
    std::size_t done = 0;
    while (done < filled_) {
        // A write may take just part of the bytes, so the loop goes on from where it stopped.
        const ssize_t wrote = ::write(fd_, buffer_ + done, filled_ - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int err = wrote < 0 ? errno : ENOSPC;
            // What could not be written is dropped, so a later close does not
            // try again.
            filled_ = 0;
            ThrowFileError(FileOperation::write, err, name_);
        }
        done += static_cast<std::size_t>(wrote);
    }
    filled_ = 0;
}

// Splits the bytes over as many buffers as they need. A buffer that is exactly full waits until
// more bytes arrive or the file is closed.
void OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (filled_ == fileBufferSize)
            Flush();
        const std::size_t part = std::min(bytes.size(), fileBufferSize - filled_);
        std::memcpy(buffer_ + filled_, bytes.data(), part);
        filled_ += part;
        bytes.remove_prefix(part);
    }
}

void OutputFile::Close() {
    if (fd_ < 0)
        return;
    try {
        Flush();
    } catch (...) {
        // Flush has already emptied the buffer when it throws a FileError, so this just releases
        // the descriptor.
        Abandon();
        throw;
    }
    CloseDescriptor();
}

void OutputFile::Abandon() {
    if (fd_ < 0)
        return;
    try {
        Flush();
    } catch (const FileError&) {
    }
    ReleaseDescriptor();
}

void InputStack::Attach(unsigned char* buffers) {
    // Levels count from 1, blocks and names_ from 0: level 2 gets the block that starts at
    // fileBufferSize.
    for (int level = 1; level <= inputLevels; ++level)
        file(level).Attach(buffers + static_cast<std::size_t>(level - 1) * fileBufferSize);
}

void InputStack::Push(std::string_view name) {
    // Opened before depth_ changes, so a failed open leaves the stack as it was. Needs depth_
    // below inputLevels.
    file(depth_ + 1).Open(name);
    ++depth_;
    names_[static_cast<std::size_t>(depth_ - 1)].assign(name);
}

void InputStack::Pop() {
    names_[static_cast<std::size_t>(depth_ - 1)].clear();
    // The reference is taken while depth_ still points at this file. Closing comes last, so the
    // level is already removed if the close throws.
    InputFile& closing = top();
    --depth_;
    closing.Close();
}

void InputStack::Abandon() {
    for (; depth_ > 0; --depth_) {
        top().Abandon();
        names_[static_cast<std::size_t>(depth_ - 1)].clear();
    }
}

}  // namespace numberer
