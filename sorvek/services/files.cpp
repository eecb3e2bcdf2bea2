#include "sorvek/services/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sorvek/services/console.hpp"
#include "platform/model/dosfs.hpp"
#include "platform/end_requests/end_signals.hpp"

namespace sorvek {

namespace {

// The read of a device or pipe takes at most this much, as the program has
// always read: a terminal or a pipe gives what is there.
constexpr std::size_t inputBufferSize = 128;
// A regular file gives the same bytes whatever is asked of a read.
constexpr std::size_t regularBlockSize = 65536;

int errorFromCondition(pc::fs::Condition c) {
    using pc::fs::Condition;
    switch (c) {
    case Condition::fileNotFound: return err::fileNotFound;
    case Condition::pathNotFound: return err::pathNotFound;
    case Condition::tooManyOpenFiles: return err::tooManyFiles;
    case Condition::accessDenied: return err::pathFileAccessError;
    case Condition::outOfMemory: return err::outOfMemory;
    case Condition::invalidDrive: return err::deviceUnavailable;
    case Condition::notSameDevice: return err::renameAcrossDisks;
    case Condition::writeProtected: return err::permissionDenied;
    case Condition::driveNotReady: return err::diskNotReady;
    case Condition::mediaError: return err::diskMediaError;
    case Condition::outOfPaper: return err::outOfPaper;
    case Condition::generalFailure: return err::deviceIoError;
    case Condition::invalidHandle: return err::internalError;
    case Condition::diskFull: return err::diskFull;
    }
    return err::pathFileAccessError;
}

int errorFromErrno(int e) { return errorFromCondition(pc::fs::conditionFromErrno(e)); }

[[noreturn]] void raiseErrno(int e) { throw RuntimeError(errorFromErrno(e), e); }

// The error for a name the system did not find: 76 when the directory it
// names is missing, 53 when only the file is.
[[noreturn]] void raiseNotFound(const std::string& path, int e) {
    if (e == ENOENT) {
        const auto slash = path.rfind('/');
        struct stat st;
        if (slash != std::string::npos && slash > 0 &&
            ::stat(path.substr(0, slash).c_str(), &st) != 0)
            raiseError(err::pathNotFound);
    }
    raiseErrno(e);
}

// Opens `path`, again when interrupted; a failure raises its error. No open
// waits: a pipe without a writer reads as empty, one without a reader is
// refused, and the descriptor then blocks as usual.
int openPath(const std::string& path, int flags, unsigned permissions = 0666) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_NONBLOCK, permissions);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) raiseNotFound(path, errno);
    if ((flags & O_NONBLOCK) == 0) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
            const int e = errno;
            ::close(fd);
            raiseErrno(e);
        }
    }
    return fd;
}

// A descriptor opened for an operation that failed: closed, and the error
// raised.
[[noreturn]] void closeAndRaise(int fd, int error) {
    ::close(fd);
    raiseError(error);
}
[[noreturn]] void closeAndRaiseErrno(int fd, int e) {
    ::close(fd);
    raiseErrno(e);
}

// The path a name (code page bytes, as typed) reaches: the name rule in the
// locale's character set. 64 when the set cannot write it.
std::string pathOf(const Bytes& name) {
    const std::optional<std::string> path = pc::fs::resolveTypedName(name);
    if (!path) raiseError(err::badFileName);
    return *path;
}

bool hasWildcard(const Bytes& name) { return name.find_first_of("*?") != Bytes::npos; }

// The line editor keeps 255 bytes: a name that long may have lost its end.
constexpr std::size_t longestName = 254;

// A byte 0 would silently shorten the name the system sees.
bool hasNul(const Bytes& name) { return name.find('\0') != Bytes::npos; }

}  // namespace

FileTable::FileTable() = default;

FileTable::~FileTable() {
    try {
        closeAllFiles();
    } catch (...) {
        // Nobody is left to hear of it; every file is closed all the same.
    }
    releaseOutputs();
}

bool FileTable::isOpen(Int16 number) const { return open_.count(number.value()) != 0; }

namespace {

FileStatus statusFrom(const struct stat& st) {
    return {{st.st_dev, st.st_ino},
            static_cast<std::int64_t>(st.st_size),
            S_ISREG(st.st_mode),
            static_cast<unsigned>(st.st_mode & 0777),
            std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace

FileStatus FileTable::status(Int16 number) const {
    auto it = open_.find(number.value());
    if (it == open_.end()) raiseError(err::badFileNumber);
    struct stat st;
    if (::fstat(it->second->fd, &st) != 0) raiseErrno(errno);
    return statusFrom(st);
}

std::optional<FileStatus> FileTable::statusOf(const Bytes& name) {
    if (name.empty() || hasNul(name)) return std::nullopt;
    struct stat st;
    const auto path = pc::fs::resolveTypedName(name);
    if (!path || ::stat(path->c_str(), &st) != 0) return std::nullopt;
    return statusFrom(st);
}

void FileTable::protectFromWriting(const std::string& path) { protected_.push_back(path); }

void FileTable::syncAtClose(Int16 number) { findForWriting(number).syncAtClose = true; }

FileTable::OpenFile& FileTable::find(Int16 number) {
    const int n = number.value();
    if (n >= 0 && n < 16) {
        if (OpenFile* f = small_[n]) return *f;
        raiseError(err::badFileNumber);
    }
    auto it = open_.find(n);
    if (it == open_.end()) raiseError(err::badFileNumber);
    return *it->second;
}

FileTable::OpenFile& FileTable::findForReading(Int16 number) {
    OpenFile& f = find(number);
    if (f.mode != FileMode::forInput) raiseError(err::badFileMode);
    return f;
}

FileTable::OpenFile& FileTable::findForWriting(Int16 number) {
    OpenFile& f = find(number);
    if (f.mode == FileMode::forInput) raiseError(err::badFileMode);
    return f;
}

namespace {

// Hands every buffered byte of f to the system; the error number, or 0. The
// bytes are gone from the buffer either way, as a write that did not fit.
int flushFile(const char* data, std::size_t& count, int fd, off_t& position) {
    std::size_t done = 0;
    int error = 0;
    while (done < count) {
        ssize_t r = ::write(fd, data + done, count - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            error = r == 0 ? err::diskFull : errorFromErrno(errno);
            break;
        }
        done += static_cast<std::size_t>(r);
        position += r;
    }
    count = 0;
    return error;
}

}  // namespace

void FileTable::flushPending() {
    if (!pending_) return;
    OpenFile& f = *pending_;
    pending_ = nullptr;
    if (int e = flushFile(f.out.get(), f.outCount, f.fd, f.position); e && !f.deferredError)
        f.deferredError = e;
}

void FileTable::checkOpening(const Bytes& name, Int16 number, FileMode mode, std::string& path) {
    if (name.empty() || name.size() > longestName || hasWildcard(name) || hasNul(name))
        raiseError(err::badFileName);
    const int n = number.value();
    if (n < 1) raiseError(err::badFileNumber);
    if (open_.count(n)) raiseError(err::fileAlreadyOpen);
    // A file opened now must see every byte written so far.
    flushPending();

    path = pathOf(name);
    // A file open under another number may be opened again only to be read
    // through both: an output named like the input or the keyfile would empty
    // it before a byte of it is read.
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        for (const auto& [other, f] : open_) {
            if (f->device == existing.st_dev && f->inode == existing.st_ino &&
                (mode != FileMode::forInput || f->mode != FileMode::forInput))
                raiseError(err::fileAlreadyOpen);
        }
        // Nor may a file that must stay as it is, whatever name reaches it.
        if (mode != FileMode::forInput) {
            for (const std::string& kept : protected_) {
                struct stat st;
                if (::stat(kept.c_str(), &st) == 0 && st.st_dev == existing.st_dev &&
                    st.st_ino == existing.st_ino)
                    raiseError(err::fileAlreadyOpen);
            }
        }
    }
}

void FileTable::openFile(Int16 number, const Bytes& name, FileMode mode) {
    std::string path;
    checkOpening(name, number, mode, path);
    const int n = number.value();
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileMode::forInput: flags |= O_RDONLY; break;
    case FileMode::forOutput: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::forAppend: flags |= O_RDWR | O_CREAT; break;
    }
    adopt(n, mode, openPath(path, flags), path, false);
}

void FileTable::openDescriptor(Int16 number, int descriptor, const Bytes& name, FileMode mode) {
    const int n = number.value();
    if (n < 1) raiseError(err::badFileNumber);
    if (open_.count(n)) raiseError(err::fileAlreadyOpen);
    if (mode == FileMode::forAppend) raiseError(err::badFileMode);
    flushPending();
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) raiseError(errorFromErrno(errno));
    adopt(n, mode, fd, name, true);
}

void FileTable::adopt(int n, FileMode mode, int fd, const std::string& path, bool descriptor) {
    struct stat st;
    if (::fstat(fd, &st) != 0) closeAndRaiseErrno(fd, errno);
    if (S_ISDIR(st.st_mode)) closeAndRaise(fd, err::pathFileAccessError);

    auto f = std::make_unique<OpenFile>();
    f->number = n;
    f->mode = mode;
    f->fd = fd;
    f->device = st.st_dev;
    f->inode = st.st_ino;
    f->regular = S_ISREG(st.st_mode);
    f->path = path;
    f->descriptor = descriptor;
    if (descriptor && f->regular) {
        // Read or written on from where it stands, as a shell's redirection
        // left it.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at > 0) f->position = at;
    }
    if (mode == FileMode::forInput) {
        try {
            f->capacity = f->regular ? regularBlockSize : inputBufferSize;
            f->buffer.reset(new unsigned char[f->capacity]);
        } catch (const std::bad_alloc&) {
            closeAndRaise(fd, err::outOfMemory);
        }
    } else {
        try {
            f->out.reset(new char[outputBufferSize]);
        } catch (const std::bad_alloc&) {
            closeAndRaise(fd, err::outOfMemory);
        }
    }
    if (mode == FileMode::forAppend && f->regular) {
        // Writing goes on at the first end marker of the last 256 bytes, so
        // that the marker of an old editor does not hide what is added.
        const off_t size = st.st_size;
        const off_t from = size > 256 ? size - 256 : 0;
        unsigned char tail[256];
        ssize_t got;
        do got = ::pread(fd, tail, static_cast<std::size_t>(size - from), from);
        while (got < 0 && errno == EINTR);
        if (got < 0) closeAndRaise(fd, errorFromErrno(errno));
        const void* mark = std::memchr(tail, endMarker, static_cast<std::size_t>(got));
        f->position = mark ? from + (static_cast<const unsigned char*>(mark) - tail) : size;
        if (::lseek(fd, f->position, SEEK_SET) < 0) closeAndRaise(fd, errorFromErrno(errno));
    }
    OpenFile* raw = f.get();
    open_.emplace(n, std::move(f));
    if (n < 16) small_[n] = raw;
}

bool FileTable::rewindInput(Int16 number, const Bytes& givenName) {
    const int n = number.value();
    OpenFile* f = n >= 0 && n < 16 ? small_[n] : nullptr;
    if (!f || f->mode != FileMode::forInput || !f->regular) return false;
    const Bytes name = givenName.substr(0, 255);
    if (name.empty() || hasWildcard(name) || hasNul(name)) return false;
    // A name of ASCII bytes as given reaches the file when it exists at all:
    // that is the name the open would take.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    struct stat st;
    if (!ascii || ::stat(name.c_str(), &st) != 0) {
        const auto path = pc::fs::resolveTypedName(name);
        if (!path || ::stat(path->c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != f->device || st.st_ino != f->inode) return false;
    // Another number writing the same file makes the open refuse it. With
    // none, no byte held back for another file belongs to this one, so
    // nothing has to be handed to the system first, as the open would.
    for (const auto& [other, g] : open_)
        if (g.get() != f && g->device == f->device && g->inode == f->inode &&
            g->mode != FileMode::forInput)
            return false;
    if (::lseek(f->fd, 0, SEEK_SET) != 0) return false;
    f->count = f->index = 0;
    f->bufferStart = 0;
    f->endRead = false;
    return true;
}

bool FileTable::refill(OpenFile& f) {
    // A file written through another number shows its bytes as soon as the
    // writing call returned.
    if (pending_ && pending_->device == f.device && pending_->inode == f.inode) flushPending();
    ssize_t r;
    do r = ::read(f.fd, f.buffer.get(), f.capacity);
    while (r < 0 && errno == EINTR);
    if (r < 0) raiseErrno(errno);
    if (r == 0) {
        f.endRead = true;
        return false;
    }
    f.endRead = false;
    f.bufferStart += static_cast<std::int64_t>(f.count);
    f.count = static_cast<std::size_t>(r);
    f.index = 0;
    // One more read tells whether that was all of a file held whole; an
    // error there is found again by the next read.
    if (f.holdWhole && f.regular && f.bufferStart == 0 && f.count < f.capacity) {
        ssize_t more;
        do more = ::read(f.fd, f.buffer.get() + f.count, f.capacity - f.count);
        while (more < 0 && errno == EINTR);
        if (more == 0) f.endRead = true;
        if (more > 0) f.count += static_cast<std::size_t>(more);
    }
    return true;
}

int FileTable::peek(OpenFile& f) {
    if (f.index == f.count && !refill(f)) return -1;
    return f.buffer[f.index];
}

Int16 FileTable::atEndOfFile(Int16 number) {
    OpenFile& f = findForReading(number);
    const int c = peek(f);
    return Int16(std::int16_t(c < 0 || c == endMarker ? -1 : 0));
}

unsigned char FileTable::readByte(Int16 number) {
    OpenFile& f = findForReading(number);
    if (f.index < f.count && f.buffer[f.index] != endMarker) return f.buffer[f.index++];
    const int c = peek(f);
    if (c < 0 || c == endMarker) raiseError(err::inputPastEnd);
    return f.buffer[f.index++];
}

Bytes FileTable::readBytes(Int16 number, Int16 countArg) {
    const int n = countArg.value();
    if (n < 0) raiseError(err::illegalFunctionCall);
    if (n == 1) return Bytes(1, static_cast<char>(readByte(number)));
    OpenFile& f = findForReading(number);
    const std::size_t want = static_cast<std::size_t>(n);
    const unsigned char* start = f.buffer.get() + f.index;
    if (f.count - f.index >= want && !std::memchr(start, endMarker, want)) {
        f.index += want;
        return Bytes(reinterpret_cast<const char*>(start), want);
    }
    // Across a refill: a read that fails leaves everything as it found it,
    // so keep what is needed to go back.
    const std::vector<unsigned char> savedBuffer(f.buffer.get(), f.buffer.get() + f.count);
    const std::size_t savedCount = f.count, savedIndex = f.index;
    const std::int64_t savedStart = f.bufferStart;
    const bool savedEnd = f.endRead;
    const off_t savedOffset = ::lseek(f.fd, 0, SEEK_CUR);
    auto restore = [&] {
        std::copy(savedBuffer.begin(), savedBuffer.end(), f.buffer.get());
        f.count = savedCount;
        f.index = savedIndex;
        f.bufferStart = savedStart;
        f.endRead = savedEnd;
        if (savedOffset >= 0) ::lseek(f.fd, savedOffset, SEEK_SET);
    };
    Bytes result;
    result.reserve(want);
    try {
        while (result.size() < want) {
            const int c = peek(f);
            if (c < 0 || c == endMarker) raiseError(err::inputPastEnd);
            const std::size_t take = std::min(want - result.size(), f.count - f.index);
            const unsigned char* from = f.buffer.get() + f.index;
            const void* mark = std::memchr(from, endMarker, take);
            const std::size_t run =
                mark ? static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - from)
                     : take;
            result.append(reinterpret_cast<const char*>(from), run);
            f.index += run;
        }
    } catch (...) {
        restore();
        throw;
    }
    return result;
}

void FileTable::append(OpenFile& f, const char* data, std::size_t size) {
    if (f.deferredError) {
        const int e = f.deferredError;
        f.deferredError = 0;
        raiseError(e);
    }
    if (size == 0) return;
    // One entry at a time holds unwritten bytes, so bytes reach the files in
    // the order they were written.
    if (pending_ && pending_ != &f) flushPending();
    if (f.outCount + size > outputBufferSize) {
        pending_ = nullptr;
        if (int e = flushFile(f.out.get(), f.outCount, f.fd, f.position)) raiseError(e);
        if (size >= outputBufferSize) {
            std::size_t count = size;
            if (int e = flushFile(data, count, f.fd, f.position)) raiseError(e);
            return;
        }
    }
    std::memcpy(f.out.get() + f.outCount, data, size);
    f.outCount += size;
    pending_ = &f;
}

void FileTable::writeText(Int16 number, const Bytes& text) {
    append(findForWriting(number), text.data(), text.size());
}

void FileTable::writeByte(Int16 number, unsigned char byte) {
    OpenFile& f = findForWriting(number);
    if (pending_ == &f && f.outCount < outputBufferSize && !f.deferredError) {
        f.out[f.outCount++] = static_cast<char>(byte);
        return;
    }
    const char c = static_cast<char>(byte);
    append(f, &c, 1);
}

void FileTable::closeFile(Int16 number) {
    auto it = open_.find(number.value());
    if (it == open_.end()) return;
    OpenFile& f = *it->second;
    if (f.replacing) {
        // Not put in place: the name keeps what it held.
        discard(f);
        erase(f.number);
        return;
    }
    int error = f.deferredError;
    if (pending_ == &f) pending_ = nullptr;
    if (int e = flushFile(f.out.get(), f.outCount, f.fd, f.position); e && !error) error = e;
    // A file written to is cut where writing stopped: appending at an end
    // marker drops what followed it.
    if (f.mode != FileMode::forInput && f.regular && !f.descriptor &&
        ::ftruncate(f.fd, f.position) != 0 && !error)
        error = errorFromErrno(errno);
    const bool sync = f.syncAtClose && f.regular;
    if (sync && ::fsync(f.fd) != 0 && !error) error = errorFromErrno(errno);
    // The number is free and the handle gone even when the last bytes did not
    // fit: the file cannot be written any more anyway.
    if (::close(f.fd) != 0 && errno != EINTR && !error) error = errorFromErrno(errno);
    if (sync && !error)
        if (int e = pc::syncFolderOf(f.path)) error = errorFromErrno(e);
    erase(f.number);
    if (error) raiseError(error);
}

void FileTable::erase(int number) {
    if (number >= 0 && number < 16) small_[number] = nullptr;
    open_.erase(number);
}

void FileTable::closeAllFiles() {
    int error = 0;
    while (!open_.empty()) {
        try {
            closeFile(Int16(static_cast<std::int16_t>(open_.begin()->first)));
        } catch (const RuntimeError& e) {
            if (!error) error = e.number();
        }
    }
    if (error) raiseError(error);
}

FileTable::InputPlace FileTable::inputPlace(Int16 number) {
    const OpenFile& f = findForReading(number);
    InputPlace place;
    place.atEndMarker = f.index < f.count && f.buffer[f.index] == endMarker;
    place.taken = f.bufferStart + static_cast<std::int64_t>(f.index);
    return place;
}

void FileTable::deleteFile(const Bytes& name) {
    if (name.empty()) raiseError(err::illegalFunctionCall);
    if (hasNul(name)) raiseError(err::badFileName);
    flushPending();
    const std::string path = pathOf(name);
    if (::unlink(path.c_str()) != 0) raiseNotFound(path, errno);
}

void FileTable::overwriteWithBlanks(const Bytes& name, const FileIdentity& expected) {
    if (name.empty()) raiseError(err::illegalFunctionCall);
    if (hasWildcard(name) || hasNul(name)) raiseError(err::badFileName);
    flushPending();
    const std::string path = pathOf(name);
    // A device or a FIFO is not even opened: opening one can act on it.
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        raiseError(err::pathFileAccessError);
    // Neither created nor emptied; a FIFO put there meanwhile does not block.
    const int fd = openPath(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (::fstat(fd, &st) != 0) closeAndRaiseErrno(fd, errno);
    if (!S_ISREG(st.st_mode) || statusFrom(st).identity != expected)
        closeAndRaise(fd, err::pathFileAccessError);

    static const std::vector<char> blanks(65536, ' ');
    for (off_t at = 0; at < st.st_size;) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<off_t>(st.st_size - at, off_t(blanks.size())));
        const ssize_t r = ::pwrite(fd, blanks.data(), chunk, at);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) closeAndRaise(fd, err::diskFull);
        if (r < 0) closeAndRaiseErrno(fd, errno);
        at += r;
    }
    if (::fsync(fd) != 0) closeAndRaiseErrno(fd, errno);
    if (::close(fd) != 0 && errno != EINTR) raiseErrno(errno);
}

void FileTable::renameFile(const Bytes& oldName, const Bytes& newName) {
    for (const Bytes* name : {&oldName, &newName})
        if (name->empty() || name->size() > 127 || hasWildcard(*name) || hasNul(*name))
            raiseError(err::badFileName);
    flushPending();
    const std::string from = pathOf(oldName);
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) raiseNotFound(from, errno);
    const std::string to = pathOf(newName);
    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0) raiseError(err::fileAlreadyExists);
    // Another program is about to put its output there.
    if (heldElsewhere(newName)) raiseError(err::fileAlreadyOpen);

    // Never replace a file that appeared meanwhile: ask the system not to,
    // or make the new name as a link first where it cannot be asked.
    auto failure = [](int e) {
        if (e == EEXIST) return int(err::fileAlreadyExists);
        if (e == ENOENT) return int(err::pathNotFound);  // the old name exists: the new path lacks
        return errorFromErrno(e);
    };
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int e = errno;
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) raiseError(failure(e));
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return;
            const int u = errno;
            ::unlink(to.c_str());
            raiseError(failure(u));
        }
        const int l = errno;
        if (l != EPERM && l != EOPNOTSUPP && l != EMLINK) raiseError(failure(l));
    }
    // No way to refuse a replacement here; the name was free a moment ago.
    if (::rename(from.c_str(), to.c_str()) != 0) raiseError(failure(errno));
}

// ---- The output of a run ----------------------------------------------------

bool FileTable::heldElsewhere(const Bytes& name) {
    if (name.empty() || hasNul(name)) return false;
    const auto path = pc::fs::resolveTypedName(name);
    return path && pc::SafeOutput::heldElsewhere(*path);
}

void FileTable::openOutput(Int16 number, const Bytes& name, unsigned permissions) {
    std::string path;
    outputInTheWay_.clear();
    checkOpening(name, number, FileMode::forOutput, path);
    const int n = number.value();
    auto f = std::make_unique<OpenFile>();
    f->number = n;
    f->mode = FileMode::forOutput;
    try {
        f->out.reset(new char[outputBufferSize]);
    } catch (const std::bad_alloc&) {
        raiseError(err::outOfMemory);
    }
    auto output = std::make_unique<pc::SafeOutput>();
    pc::SafeOutput::Options options;
    options.permissions = permissions;
    if (const int e = output->open(path, options)) {
        outputInTheWay_ = output->inTheWay();
        if (e == EBUSY) raiseError(err::fileAlreadyOpen);
        if (e == EISDIR) raiseError(err::pathFileAccessError);
        raiseNotFound(output->target(), e);
    }
    struct stat st;
    if (::fstat(output->fd(), &st) == 0) {
        f->device = st.st_dev;
        f->inode = st.st_ino;
    }
    if (output->direct()) {
        // A device or a pipe: nothing there to keep, nothing to take its
        // place.
        f->fd = output->detach();
        f->path = path;
    } else {
        f->fd = output->fd();
        f->path = output->hidden();
        f->replacing = true;
        f->regular = true;
        f->output = std::move(output);
    }
    OpenFile* raw = f.get();
    open_.emplace(n, std::move(f));
    if (n < 16) small_[n] = raw;
}

void FileTable::discard(OpenFile& f) {
    if (pending_ == &f) pending_ = nullptr;
    f.outCount = 0;
    if (f.output) {
        f.output->abandon();  // closes the descriptor
        f.output.reset();
    } else if (f.fd >= 0) {
        ::close(f.fd);
    }
    f.fd = -1;
}

FileTable::PlacedOutput FileTable::placeOutput(Int16 number) {
    OpenFile& f = findForWriting(number);
    PlacedOutput placed;
    if (!f.replacing) {
        // Written in place: closing it is all there is.
        placed.identity = {f.device, f.inode};
        placed.size = f.position + static_cast<off_t>(f.outCount);
        placed.direct = true;
        closeFile(number);
        return placed;
    }
    const int n = f.number;
    int error = f.deferredError;
    if (pending_ == &f) pending_ = nullptr;
    if (int e = flushFile(f.out.get(), f.outCount, f.fd, f.position); e && !error) error = e;
    if (error) {
        discard(f);
        erase(n);
        raiseError(error);
    }
    std::unique_ptr<pc::SafeOutput> output = std::move(f.output);
    f.fd = -1;
    erase(n);
    pc::SafeOutput::Placed where;
    const int e = output->place(&where);
    if (output->placed()) held_.push_back(std::move(output));
    if (e == EEXIST) raiseError(err::fileAlreadyExists);
    if (e != 0) raiseErrno(e);
    placed.identity = {where.device, where.inode};
    placed.size = where.size;
    placed.changeTime = where.changeTime;
    return placed;
}

void FileTable::releaseOutputs() {
    for (auto it = open_.begin(); it != open_.end();) {
        OpenFile& f = *it->second;
        ++it;
        if (!f.replacing) continue;
        discard(f);
        erase(f.number);
    }
    for (auto& output : held_) output->release();
    held_.clear();
}

namespace {

constexpr std::size_t cellWidth = 18;
constexpr std::size_t markWidth = 6;  // "<DIR> " or six blanks

// The cell of one entry of the listing, for a screen `width` columns wide.
// A name of at most 8 characters and an extension of at most 3 keeps the
// 18 characters of its cell: the name padded to 8, "." and the extension
// padded to 4, the mark. A longer name is shown whole, padded to as many
// joined cells as it needs with the mark at their end; one longer than a
// row starts a row and ends on a cell boundary of its last one.
Bytes listingCell(const Bytes& name, bool directory, std::size_t width) {
    const Bytes mark = directory ? "<DIR> " : "      ";
    const std::size_t dot = name.find('.');
    const Bytes base = name.substr(0, dot);
    const Bytes extension = dot == Bytes::npos ? Bytes() : name.substr(dot + 1);
    if (!base.empty() && base.size() <= 8 && extension.size() <= 3 &&
        extension.find('.') == Bytes::npos) {
        Bytes cell = base;
        cell.resize(8, ' ');
        if (dot != Bytes::npos) cell += '.' + extension;
        cell.resize(cellWidth - markWidth, ' ');
        return cell + mark;
    }
    const std::size_t needed = name.size() + markWidth;
    std::size_t length = (needed + cellWidth - 1) / cellWidth * cellWidth;
    if (length >= width) {
        // Whole rows, then whole cells of the last one (never all of it,
        // so that the next cell starts on that row, as after any cell).
        std::size_t rows = 1, last;
        for (;;) {
            const std::size_t before = rows * width;
            last = needed > before ? (needed - before + cellWidth - 1) / cellWidth * cellWidth
                                   : cellWidth;
            if (last < width) break;
            ++rows;
        }
        length = rows * width + last;
    }
    Bytes cell = name;
    cell.resize(length - markWidth, ' ');
    return cell + mark;
}

}  // namespace

void FileTable::listDirectory(Console& console) {
    console.printLineEnd();
    const auto entries = pc::fs::listDirectory(".");
    if (entries.empty()) raiseError(err::fileNotFound);
    const auto width = static_cast<std::size_t>(console.width());
    for (const auto& entry : entries) {
        // Names from outside are shown as glyphs: no byte of one may act on
        // the console.
        const Bytes cell = listingCell(pc::fs::nameToCodePage(entry.name), entry.directory, width);
        const auto column = static_cast<std::size_t>(console.cursorColumn());
        if (cell.size() < width ? column + cell.size() - 1 >= width : column != 1)
            console.printLineEnd();
        console.printGlyphs(cell);
    }
    console.printLineEnd();
    const auto free = pc::fs::freeSpace(".");
    console.printNumber(static_cast<Real>(free.value_or(0)), 15);
    console.printText("Bytes free");
    console.printLineEnd();
}

}  // namespace sorvek
