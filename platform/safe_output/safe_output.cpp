#include "platform/safe_output/safe_output.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/end_requests/end_signals.hpp"
#include "platform/model/dosfs.hpp"

namespace pc {

namespace {

constexpr std::size_t randomLength = 8;
constexpr char partEnding[] = ".part";
// A hidden name keeps this much of the name, short enough for any file
// system's limit with its other parts.
constexpr std::size_t keptLength = 200;

std::string lastPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where names are matched in any case, every spelling of a name's letters
// reaches its file: so do they its hidden files. Names taken as given are
// matched exactly.
char lower(char c) {
    if (pc::fs::namesTakenAsGiven()) return c;
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The start of every hidden name of `target`: the same for every spelling of
// its letters that reaches the same file.
std::string hiddenStart(const std::string& target) {
    std::string start = "." + lastPart(target).substr(0, keptLength) + ".";
    for (char& c : start) c = lower(c);
    return start;
}

// Whether a folder entry is a hidden file of a name with that start.
bool isHiddenOf(const std::string& entry, const std::string& start) {
    const std::size_t ending = sizeof partEnding - 1;
    if (entry.size() != start.size() + randomLength + ending) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (lower(entry[i]) != start[i]) return false;
    for (std::size_t i = start.size(); i < start.size() + randomLength; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return entry.compare(start.size() + randomLength, ending, partEnding) == 0;
}

std::string randomPart() {
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (std::size_t i = 0; i < randomLength; ++i)
        part.push_back(letters[random() % (sizeof letters - 1)]);
    return part;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A whole-file write lock, of this open file and not of the process: two
// outputs of one program hold theirs apart. EAGAIN while another holds one.
int lockForWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int r;
    do r = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (r != 0 && errno == EINTR);
    if (r == 0) return 0;
    return errno == EACCES ? EAGAIN : errno;
}

// Whether another open file holds a write lock on fd's file.
bool writeLocked(int fd) {
    struct flock probe {};
    probe.l_type = F_RDLCK;  // meets a write lock only
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file of this user that is what `path` names now, opened without
// following a link or waiting: its descriptor, or -1 for anything else.
int openOwnFile(const std::string& path, int flags) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid())
        return -1;
    const int fd =
        openRetrying(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, named)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The hidden files of this user for `target` in its folder: each one that
// a live run holds is counted, each one no run holds (left by a run killed
// outright) is removed. `own` is skipped. Only removes when `tidy`.
int heldHiddenFiles(const std::string& target, const std::string& own, bool tidy) {
    const std::string folder = folderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const std::string start = hiddenStart(target);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir))
        if (isHiddenOf(entry->d_name, start)) found.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    int held = 0;
    for (const std::string& path : found) {
        if (path == own) continue;
        const int fd = openOwnFile(path, tidy ? O_RDWR : O_RDONLY);
        if (fd < 0) continue;
        const int locked = tidy ? lockForWriting(fd) : 0;
        if (!tidy) {
            held += writeLocked(fd);
        } else if (locked == EAGAIN) {
            ++held;
        } else if (locked == 0) {
            // Ours now, so no run can take it meanwhile: removed while the
            // name still reaches it.
            // Only what a run made: created for its user alone, and given
            // its mode only when placed. Anything else is someone's file.
            struct stat opened, named;
            if (::fstat(fd, &opened) == 0 && (opened.st_mode & 07777 & ~mode_t(0600)) == 0 &&
                ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named))
                ::unlink(path.c_str());
        }
        ::close(fd);
    }
    return held;
}

// Whether the file `target` names is held: a placed output not yet released.
// Whoever owns it, a write lock on it is held by a user who may write it.
bool targetHeld(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = openRetrying(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened;
    const bool held = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && writeLocked(fd);
    ::close(fd);
    return held;
}

unsigned currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Removes a hidden file registered for removal on an end signal, unless a
// signal did already.
void removeHidden(const std::string& path, int& removal) {
    EndSignalsHeld held;
    if (removal < 0 || ForgetRemoval(removal)) ::unlink(path.c_str());
    removal = -1;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int syncFolderOf(const std::string& path) {
    const int fd = openRetrying(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int e = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder: their entries need none.
        if (errno != EINVAL && errno != EROFS) e = errno;
        break;
    }
    ::close(fd);
    return e;
}

namespace {

// Words for what stands in the way, shown by both programs.
constexpr char foreignLinkWords[] =
    "a symbolic link of another user, in a folder open to all: not followed";
constexpr char folderWords[] = "a folder";
constexpr char heldWords[] = "another run is writing it";
constexpr char descriptorWords[] = "a descriptor that is not open for writing";

constexpr long procFileSystem = 0x9fa0;

bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `folder` is a process's folder of descriptors on the proc file
// system (…/PID/fd or …/PID/task/TID/fd, links followed): the process set.
bool descriptorFolder(const std::string& folder, pid_t& process) {
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) != 0 || fs.f_type != procFileSystem) return false;
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return false;
    std::string at = real;
    std::free(real);
    if (lastPart(at) != "fd") return false;
    at = folderOf(at);
    if (!allDigits(lastPart(at))) return false;
    std::string pid = lastPart(at);
    if (lastPart(folderOf(at)) == "task") {
        at = folderOf(folderOf(at));
        if (!allDigits(lastPart(at))) return false;
        pid = lastPart(at);
    }
    process = static_cast<pid_t>(std::stol(pid));
    return true;
}

// followLinks; `named`, where given, stops the chain at a link to a
// descriptor. `foreign` is set where a link of another user is refused.
int followChain(std::string& path, NamedDescriptor* named, bool* foreign) {
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat st;
        pid_t process = 0;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            if (named && descriptorFolder(folderOf(at), process)) return EBADF;
            break;  // the chain ends at a name that does not exist
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (links == 40) return ELOOP;
        // A link another user put in a folder open to all (sticky, as /tmp)
        // would send the output wherever they chose: followed only when it
        // is the follower's or the folder's, as the system's own rule for
        // such folders has it.
        struct stat folder;
        if (::stat(folderOf(at).c_str(), &folder) != 0) return errno;
        if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
            st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
            if (foreign) *foreign = true;
            return EACCES;
        }
        // Such a link reaches an open file, not a name: what it reads as
        // may name another file or none.
        if (named && allDigits(lastPart(at)) && descriptorFolder(folderOf(at), process)) {
            named->process = process;
            named->number = std::stoi(lastPart(at));
            path = at;
            return 0;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (n == 0 || static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<std::size_t>(n));
        at = link.front() == '/' ? link : folderOf(at) + "/" + link;
    }
    path = at;
    return 0;
}

// A descriptor of this process, or of another one reopened, for writing
// in place: its own descriptor, or -1 with errno set.
int openNamedDescriptor(const std::string& link, const NamedDescriptor& named) {
    if (named.process == ::getpid()) {
        // The same open file: written from where it stands, appended to
        // where it appends.
        const int flags = ::fcntl(named.number, F_GETFL);
        if (flags < 0) return -1;
        if ((flags & O_PATH) == O_PATH || (flags & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return -1;
        }
        return ::fcntl(named.number, F_DUPFD_CLOEXEC, 3);
    }
    // Another process's: opened anew, without waiting for a reader. Its
    // place in a regular file is not known here, so the bytes go after
    // what is there: nothing of it is overwritten.
    const int fd = openRetrying(link.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    flags &= ~O_NONBLOCK;
    if (S_ISREG(st.st_mode)) flags |= O_APPEND;
    if (::fcntl(fd, F_SETFL, flags) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace

int followLinks(std::string& path) { return followChain(path, nullptr, nullptr); }

int followLinks(std::string& path, NamedDescriptor& named) {
    named = NamedDescriptor{};
    return followChain(path, &named, nullptr);
}

namespace {
bool closedStreams[3] = {};
}  // namespace

bool closedAtStart(int fd) { return fd >= 0 && fd <= 2 && closedStreams[fd]; }

bool openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        closedStreams[fd] = true;
        // The lowest free descriptor: this one, as those below are open.
        const int opened = openRetrying("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) ::close(opened);
            return false;
        }
    }
    return true;
}

SafeOutput::~SafeOutput() {
    abandon();
    release();
}

int SafeOutput::open(const std::string& path, const Options& options) {
    abandon();
    release();
    direct_ = placed_ = existed_ = false;
    target_ = path;
    inTheWay_.clear();
    {
        std::string link = path;
        NamedDescriptor named;
        const int e = followLinks(link, named);
        if (e == EBADF) inTheWay_ = descriptorWords;
        if (e == EBADF) return e;
        if (e == 0 && named.number >= 0) {
            const int fd = openNamedDescriptor(link, named);
            if (fd < 0) {
                if (errno == EBADF) inTheWay_ = descriptorWords;
                return errno;
            }
            fd_ = fd;
            direct_ = true;
            return 0;
        }
    }
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            inTheWay_ = folderWords;
            return EISDIR;
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe: nothing there to keep, nothing to take its
            // place. Opened without waiting for a reader; written as usual.
            const int fd = openRetrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return errno;
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                const int e = errno;
                ::close(fd);
                return e;
            }
            fd_ = fd;
            direct_ = true;
            return 0;
        }
        // A file that may not be written stays so, as with a plain open.
        if (::access(path.c_str(), W_OK) != 0) return errno;
        existed_ = true;
    } else if (errno != ENOENT) {
        return errno;
    }
    bool foreign = false;
    if (int e = followChain(target_, nullptr, &foreign)) {
        if (foreign) inTheWay_ = foreignLinkWords;
        return e;
    }
    if (existed_) {
        // What the name reaches now, for the check at the placing.
        struct stat st;
        if (::lstat(target_.c_str(), &st) != 0) return errno;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        size_ = st.st_size;
        changeTime_ = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        mode_ = st.st_mode & 07777 & options.permissions;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    } else {
        mode_ = options.permissions & 0666 & ~currentUmask();
    }
    if (options.refuseHeld && targetHeld(target_)) {
        inTheWay_ = heldWords;
        return EBUSY;
    }

    // Created for this user only, locked, and registered for removal in one
    // step; a run that finds it before the lock takes it removes it, and
    // another name is tried.
    const std::string folder = folderOf(target_);
    const std::string start = folder + "/." + lastPart(target_).substr(0, keptLength) + ".";
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        hidden_ = start + randomPart() + partEnding;
        EndSignalsHeld held;
        const int fd = openRetrying(hidden_.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        e = errno;
        if (fd < 0) {
            if (e != EEXIST) break;
            continue;
        }
        // A file system without locks (ENOLCK) keeps the file unlocked: no
        // run there can tell a live one's from a leftover, and none is
        // removed.
        struct stat opened, named;
        const int locked = lockForWriting(fd);
        if (locked != EAGAIN && ::fstat(fd, &opened) == 0 &&
            ::lstat(hidden_.c_str(), &named) == 0 && sameFile(opened, named)) {
            fd_ = fd;
            removal_ = RemoveOnEndSignal(hidden_);
        } else {
            ::close(fd);
        }
    }
    if (fd_ < 0) {
        hidden_.clear();
        return e;
    }
    // Leftovers of runs killed outright go; a live run on the name (two
    // starting at once meet here) refuses this one.
    if (heldHiddenFiles(target_, hidden_, true) != 0 && options.refuseHeld) {
        abandon();
        inTheWay_ = heldWords;
        return EBUSY;
    }
    return 0;
}

int SafeOutput::place(Placed* placed) {
    if (fd_ < 0) return EBADF;
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        direct_ = false;
        placed_ = true;
        struct stat st;
        if (placed && ::fstat(fd, &st) == 0) {
            placed->device = st.st_dev;
            placed->inode = st.st_ino;
        }
        if (::close(fd) != 0 && errno != EINTR) return errno;
        return 0;
    }
    auto fail = [this](int e) {
        abandon();
        return e;
    };
    while (::fsync(fd_) != 0)
        if (errno != EINTR) return fail(errno);
    if (::fchmod(fd_, mode_) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        return fail(errno);  // a file system of fixed modes keeps its own
    if (existed_ && ::geteuid() == 0 && ::fchown(fd_, owner_, group_) != 0 && errno != EPERM &&
        errno != EOPNOTSUPP)
        return fail(errno);  // the owner kept where the file system has owners
    struct stat written;
    if (::fstat(fd_, &written) != 0) return fail(errno);
    // The lock stays with the file under its name; the descriptor written
    // through is closed here, where a close can still report a failure.
    const int hold = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    if (hold < 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        ::close(hold);
        return fail(errno);
    }

    // The name must reach what it reached at the open: nothing of another
    // program's is replaced.
    struct stat now;
    const bool there = ::lstat(target_.c_str(), &now) == 0;
    bool changed = there != existed_;
    if (there && existed_)
        changed =
            now.st_dev != device_ || now.st_ino != inode_ || now.st_size != size_ ||
            std::int64_t(now.st_ctim.tv_sec) * 1000000000 + now.st_ctim.tv_nsec != changeTime_;
    if (changed) {
        ::close(hold);
        return fail(EEXIST);
    }
    int e = 0;
    {
        // Either the whole new file takes the name, or a signal has removed
        // it and the name keeps what it held.
        EndSignalsHeld held;
        if (removal_ >= 0 && !ForgetRemoval(removal_)) {
            e = EINTR;
        } else if (there) {
            if (::rename(hidden_.c_str(), target_.c_str()) != 0) e = errno;
        } else if (::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, target_.c_str(),
                               RENAME_NOREPLACE) != 0) {
            e = errno;
            // Where the system cannot be asked not to replace: a new link
            // fails on an existing name.
            if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
                e = ::link(hidden_.c_str(), target_.c_str()) == 0 ? 0 : errno;
                if (e == 0) ::unlink(hidden_.c_str());
            }
        }
        removal_ = -1;
        if (e != 0 && e != EINTR) ::unlink(hidden_.c_str());
    }
    hidden_.clear();
    if (e != 0) {
        ::close(hold);
        return e;
    }
    hold_ = hold;
    placed_ = true;
    if (placed) {
        placed->device = written.st_dev;
        placed->inode = written.st_ino;
        placed->size = written.st_size;
        struct stat standing;
        if (::stat(target_.c_str(), &standing) == 0)
            placed->changeTime =
                std::int64_t(standing.st_ctim.tv_sec) * 1000000000 + standing.st_ctim.tv_nsec;
    }
    return syncFolderOf(target_);
}

void SafeOutput::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
    if (!hidden_.empty()) removeHidden(hidden_, removal_);
    hidden_.clear();
}

void SafeOutput::release() {
    if (hold_ >= 0) ::close(hold_);
    hold_ = -1;
}

bool SafeOutput::heldElsewhere(const std::string& path) {
    std::string target = path;
    NamedDescriptor named;
    if (followLinks(target, named) != 0 || named.number >= 0) return false;
    return targetHeld(target) || heldHiddenFiles(target, "", false) != 0;
}

}  // namespace pc
