// An output written whole or not at all, for both programs: the bytes go to
// a new hidden file beside the name (beside a symbolic link's target),
// created for this user only, which takes the name's place only once every
// byte of it is on disk, with the mode the name's file is to have. A name
// that reaches a device or a pipe is written directly, and so is one that
// names a descriptor open already (/dev/stdout, /dev/fd/N, /proc/PID/fd/N):
// through that descriptor, from where it stands, as a shell's redirection. An end signal removes
// the hidden file; one left by a run that was killed outright is removed by
// the next run on the name.
//
// While it is written, and after it is placed until release(), the file
// carries a write lock: only a user who may write the file can hold one,
// so no other user can stand in the way of a run, and a later run on the
// name sees that a live run holds it. Nothing is kept beside the name but
// the hidden file.
//
// Every operation gives 0 or an errno value, retries where interrupted, and
// ignores no error.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace pc {

class SafeOutput {
public:
    SafeOutput() = default;
    ~SafeOutput();  // abandon() and release()
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    struct Options {
        // The mode of a new file: these bits less the umask (never any x
        // bit). A replaced file keeps its own, never looser than these.
        unsigned permissions = 0666;
        // EBUSY when a live run holds the name (see above).
        bool refuseHeld = true;
    };

    // Starts the output of `path` (a name as the file system reaches it).
    // EISDIR for a folder; the errno of a file that may not be written, of
    // a folder where none may be created, of a link that cannot be followed
    // (ELOOP), of a pipe without a reader (ENXIO); EBUSY as above; EBADF
    // for a descriptor that is not open for writing. Nothing is made on a
    // failure.
    int open(const std::string& path, const Options& options);
    int open(const std::string& path) { return open(path, Options{}); }
    // What stood in the way after a refusal of open(), in words for a
    // message (as "a folder"); empty where the error's own words say it.
    const std::string& inTheWay() const { return inTheWay_; }

    // The descriptor the bytes go to: the hidden file's, or the device's.
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Written in place: a device or a pipe.
    bool direct() const { return direct_; }
    // A direct output's descriptor handed over to the caller, who closes it.
    int detach() {
        const int fd = fd_;
        fd_ = -1;
        direct_ = false;
        return fd;
    }
    // The file the name reaches, links followed (or would create).
    const std::string& target() const { return target_; }
    // The hidden file; empty when direct or when none is open.
    const std::string& hidden() const { return hidden_; }

    // What the name reaches once placed.
    struct Placed {
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t size = 0;
        std::int64_t changeTime = 0;  // ns, as it stands under the name
    };
    // The bytes the caller wrote put in place: the hidden file synced,
    // given its mode, renamed over the name, the folder synced. EEXIST when
    // the name reaches another file than it did at the open, or the same
    // one changed since (or one, where it reached none); the hidden file is
    // gone and the name as it was after any failure before the rename. A
    // folder that cannot be synced gives its error with the file in place
    // (placed() true). A direct output is closed.
    int place(Placed* placed = nullptr);
    bool placed() const { return placed_; }

    // The hidden file removed and the descriptor closed, unless placed. Never
    // fails.
    void abandon();
    // The name goes free (the lock held since the placing let go).
    void release();

    // Whether a live run holds `path` as its output now.
    static bool heldElsewhere(const std::string& path);

private:
    int fd_ = -1;
    int hold_ = -1;  // the placed file, locked, up to release()
    bool direct_ = false;
    bool placed_ = false;
    std::string target_, hidden_, inTheWay_;
    int removal_ = -1;  // the hidden file's removal on an end signal
    bool existed_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t size_ = 0, changeTime_ = 0;
    unsigned mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// The folder of a path, for a file's entry in it.
std::string folderOf(const std::string& path);
// Syncs the folder that holds `path`, so that a new or renamed entry is on
// disk; 0 or an errno value (a file system that cannot sync a folder needs
// no sync: 0).
int syncFolderOf(const std::string& path);
// Where a chain of symbolic links at `path` ends, also at a name that does
// not exist (the file a new one is made for): 0 and `path` set, or ELOOP,
// or the errno of a link that cannot be read.
int followLinks(std::string& path);

// A descriptor of a process that a name reaches through a /proc/PID/fd/N
// link.
struct NamedDescriptor {
    pid_t process = 0;
    int number = -1;  // -1: the name reaches none
};
// As followLinks, but stops at such a link: `path` is the link then, and
// `named` the descriptor. EBADF for a name in such a folder that reaches
// no descriptor.
int followLinks(std::string& path, NamedDescriptor& named);

// Descriptors 0, 1 and 2, any closed, opened on /dev/null, so that no file
// the program opens takes the place of a standard stream. Call it first,
// before anything is opened. False when one could not be opened.
bool openClosedStandardStreams();
// Whether standard stream `fd` (0 to 2) was closed when the program
// started: it stands on /dev/null now, and cannot be read or written as the
// user meant.
bool closedAtStart(int fd);

}  // namespace pc
