#include "numberer/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "numberer/base/filenames.hpp"
#include "numberer/base/scratch.hpp"
#include "numberer/base/text.hpp"
#include "platform/end_requests/end_signals.hpp"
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
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    while (stop - p >= 8) {
        std::uint64_t word;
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
    return 5;
}

}  // namespace

int FileErrorNumber(FileOperation operation, int err) {
    switch (operation) {
    case FileOperation::open:
    case FileOperation::create:
    case FileOperation::replace: return ConditionNumber(pc::fs::conditionFromErrno(err));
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
    if (buffer_[position_] == endOfFileByte) {
        atEnd_ = true;
        return false;
    }
    return true;
}

void InputFile::ReadLine(std::string& line) {
    line.clear();
    ++lineNumber_;
    cut_ = false;
    for (;;) {
        if (position_ == filled_ && !Refill()) return;
        // Scan the buffered part for the end of the line in one go.
        const unsigned char* start = buffer_ + position_;
        const unsigned char* stop = buffer_ + filled_;
        const unsigned char* p = FindLineEnd(start, stop);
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
        if (*p == carriageReturn && (position_ < filled_ || Refill()) &&
            buffer_[position_] == lineFeed)
            ++position_;
        return;
    }
}

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the file's name last: syncs the directory that holds it. Not every
// file system can, and the file itself is on the disk already.
void SyncDirectory(const std::string& path) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A name for the new file beside the target: hidden, of the target's name
// and a random part, short enough for any file system's limit.
std::string TemporaryBeside(const std::string& target, std::mt19937& random) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string base = FileNamePart(target).substr(0, 200);
    std::string name = DirectoryOf(target) + "/." + base + ".";
    for (int i = 0; i < 8; ++i) name.push_back(letters[random() % (sizeof letters - 1)]);
    name += ".part";
    return name;
}

// Where a chain of symbolic links at path ends, in path, when it ends at a
// name that does not exist; path stays as it is when it is no link. An errno
// value when the chain cannot be followed (ELOOP for a circle).
int FollowDanglingLink(std::string& path) {
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0)
            break;                             // the end of the chain: a name that does not exist
        if (!S_ISLNK(info.st_mode)) return 0;  // exists after all: found by the caller's stat
        if (links == 40) return ELOOP;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<std::size_t>(n));
        at = !link.empty() && link.front() == '/' ? link : DirectoryOf(at) + "/" + link;
    }
    if (errno != ENOENT) return errno;
    path = at;
    return 0;
}

}  // namespace

void OutputFile::CreateCopiedTo(int fd, std::string_view shown) {
    Name(shown, shown);
    filled_ = 0;
    target_.clear();
    temporary_.clear();
    copyTo_ = -1;
    fd_ = OpenScratchFile();
    if (fd_ < 0) Fail(FileOperation::create, errno);
    copyTo_ = fd;
}

void OutputFile::CopyOut() {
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
            if (wrote <= 0) Fail(FileOperation::write, wrote < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(wrote);
        }
    }
}

void OutputFile::Create(std::string_view name, std::string_view shown) {
    Name(name, shown);
    filled_ = 0;
    target_ = PathOf(name);
    temporary_.clear();
    copyTo_ = -1;

    struct stat existing {};
    bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) Fail(FileOperation::create, errno);
    if (!exists) {
        // A symbolic link to a file that does not exist yet stays a link:
        // the file it names is the one created.
        const int err = FollowDanglingLink(target_);
        if (err != 0) Fail(FileOperation::create, err);
    }
    if (exists && S_ISDIR(existing.st_mode)) Fail(FileOperation::create, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe: nothing there to keep, and nothing can take
        // its place.
        int fd;
        do fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) Fail(FileOperation::create, errno);
        fd_ = fd;
        return;
    }
    if (exists) {
        // A file the user may not write stays so, as it would with a plain
        // create; the new file goes beside the one a link points to.
        if (::access(target_.c_str(), W_OK) != 0) Fail(FileOperation::create, errno);
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }

    std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryBeside(target_, random);
        int fd, err;
        {
            // Created and registered for removal in one step.
            pc::EndSignalsHeld held;
            fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            err = errno;
            if (fd >= 0) removal_ = pc::RemoveOnEndSignal(temporary_);
        }
        if (fd >= 0) {
            fd_ = fd;
            break;
        }
        if (err != EEXIST || attempt == 100) {
            temporary_.clear();
            Fail(FileOperation::create, err);
        }
    }
    if (exists) {
        // The replacement keeps the mode and, where allowed, the owner.
        ::fchmod(fd_, existing.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Owned by whoever ran it, as a new file would be.
        }
    }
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
    if (fd_ < 0) return;
    try {
        Flush();
        if (copyTo_ >= 0)
            CopyOut();
        else if (!temporary_.empty() && ::fsync(fd_) != 0)
            Fail(FileOperation::write, errno);
        copyTo_ = -1;
        CloseDescriptor();
    } catch (...) {
        Abandon();
        throw;
    }
    if (temporary_.empty()) return;
    int err = 0;
    {
        // Either the whole new file takes the place of the old one, or a
        // signal has removed it and the old one stays.
        pc::EndSignalsHeld held;
        if (!pc::ForgetRemoval(removal_) && removal_ >= 0)
            err = EINTR;
        else if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            err = errno;
        removal_ = -1;
        if (err != 0) ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    if (err != 0) Fail(FileOperation::replace, err);
    SyncDirectory(target_);
}

void OutputFile::Abandon() {
    ReleaseDescriptor();
    filled_ = 0;
    copyTo_ = -1;
    if (temporary_.empty()) return;
    {
        pc::EndSignalsHeld held;
        if (pc::ForgetRemoval(removal_) || removal_ < 0) ::unlink(temporary_.c_str());
        removal_ = -1;
    }
    temporary_.clear();
}

void InputStack::Attach(unsigned char* buffers) {
    for (int level = 1; level <= inputLevels; ++level)
        file(level).Attach(buffers + static_cast<std::size_t>(level - 1) * fileBufferSize);
}

void InputStack::Push(std::string_view name, std::string_view shown, int source) {
    file(depth_ + 1).Open(name, shown);
    ++depth_;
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
