/*
 * Drives SafeOutput and the standard stream helpers on a real file system and judges them by what
 * is left there: contents, modes, owners, inodes and the exact list of names. The usual path is
 * open(), bytes written to fd(), place() or abandon(), then release(); several tests reuse one
 * object to show that a refused or finished output can be opened again. What needs a process to
 * die or to lose a standard stream runs in a forked child, which answers by its exit status or
 * signal.
 */
#include "platform/safe_output/safe_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace pc {
namespace {

namespace fsys = std::filesystem;
using testkit::readFile;
using testkit::writeFile;

// Only used as root, so it differs from the run's own id. lchown takes the bare number, so no
// account needs to exist for it.
constexpr uid_t otherUser = 65534;

// Hidden names are included, so comparing the whole list also shows a hidden file left behind.
// Sorted, because directory_iterator gives no fixed order.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fsys::directory_iterator(dir))
        found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

// A single write, with a short count taken as a failure: enough for the few bytes used here. A
// failed ASSERT leaves this helper only; the calling test goes on.
void writeAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// lstat, so a symbolic link gives its own owner and not its target's. After a failure the caller
// gets a zeroed struct, with the failure already recorded.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class SafeOutputTest : public ::testing::Test {
protected:
    // The umask belongs to the whole process, so it is fixed here for the expected modes and put
    // back in TearDown().
    void SetUp() override { mask_ = ::umask(022); }
    void TearDown() override { ::umask(mask_); }
    testkit::TempDir dir_;
    mode_t mask_ = 0;
};

TEST_F(SafeOutputTest, TheNameKeepsWhatItHeldUntilTheWholeFileIsPlaced) {
    struct Row {
        const char* name;
        bool existing;
        mode_t before;   // the mode of the file replaced
        unsigned asked;  // Options::permissions
        mode_t after;    // the mode of the file placed
        bool placed;     // placed, or abandoned
    };
    // With the umask at 022, 0666 becomes 0644 for a new file. A replaced file's mode is cut by
    // the bits asked instead: 0644 with 0600 gives 0600, while 07777 cuts nothing from 0755.
    const Row rows[] = {
        {"a new file: the bits asked less the umask", false, 0, 0666, 0644, true},
        {"a new file, asked for its user only", false, 0, 0600, 0600, true},
        {"a replaced file keeps its own bits", true, 0640, 0666, 0640, true},
        {"and never gets looser than asked", true, 0644, 0600, 0600, true},
        {"every bit kept where asked", true, 0755, 07777, 0755, true},
        {"abandoned: the old file stays", true, 0644, 0666, 0644, false},
        {"abandoned: no new file", false, 0, 0666, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = dir_.file("out");
        // The rows share one name, so each starts without it; removing a name that is not there is
        // no error.
        fsys::remove(out);
        if (row.existing) {
            writeFile(out, "old");
            ::chmod(out.c_str(), row.before);
        }
        SafeOutput output;
        SafeOutput::Options options;
        options.permissions = row.asked;
        ASSERT_EQ(output.open(out, options), 0);
        ASSERT_FALSE(output.direct());
        writeAll(output.fd(), "new bytes");
        // Meanwhile the bytes are readable by this user only.
        const struct stat hidden = statOf(output.hidden());
        // Holds for every row, whatever was asked: the final mode is given only by place().
        EXPECT_EQ(hidden.st_mode & 07777, 0600u);
        EXPECT_EQ(hidden.st_uid, ::geteuid());
        // With no old file, this counts on readFile giving an empty string for a missing name.
        EXPECT_EQ(readFile(out), row.existing ? "old" : "");
        if (row.placed) {
            SafeOutput::Placed placed;
            ASSERT_EQ(output.place(&placed), 0);
            EXPECT_EQ(readFile(out), "new bytes");
            EXPECT_EQ(statOf(out).st_mode & 07777, row.after);
            // What place() reports must be the file now under the name; 9 is the length of "new
            // bytes".
            EXPECT_EQ(statOf(out).st_ino, placed.inode);
            EXPECT_EQ(placed.size, 9);
        } else {
            output.abandon();
            if (row.existing) {
                EXPECT_EQ(readFile(out), "old");
                EXPECT_EQ(statOf(out).st_mode & 07777, row.after);
            }
        }
        output.release();
        // Only the last row, with neither an old file nor a placing, leaves the folder empty.
        EXPECT_EQ(namesIn(dir_.path()), row.placed || row.existing ? std::vector<std::string>{"out"}
                                                                   : std::vector<std::string>{});
    }
}

// Two ways to change: a name that reached nothing gains a file, and a name's file gives way to
// another.
TEST_F(SafeOutputTest, ANameThatChangedMeanwhileIsNeverReplaced) {
    const std::string late = dir_.file("late"), out = dir_.file("out");
    SafeOutput first;
    ASSERT_EQ(first.open(late), 0);
    writeFile(late, "someone else's");
    EXPECT_EQ(first.place(), EEXIST);
    EXPECT_EQ(readFile(late), "someone else's");
    writeFile(out, "old");
    SafeOutput second;
    ASSERT_EQ(second.open(out), 0);
    // The new file could be given the inode number just freed, so the number alone need not tell
    // them apart; the sizes do, 3 bytes against 18.
    fsys::remove(out);
    writeFile(out, "replaced meanwhile");
    EXPECT_EQ(second.place(), EEXIST);
    EXPECT_EQ(readFile(out), "replaced meanwhile");
    // Neither output was abandoned by hand: the failed place() has already removed its hidden
    // file.
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"late", "out"}));
}

TEST_F(SafeOutputTest, ALiveRunHoldsTheNameAndTheLeftoversOfAKilledOneGo) {
    const std::string out = dir_.file("Out.txt");
    // Left by runs killed outright, under two spellings of the name.
    writeFile(dir_.file(".Out.txt.abcd1234.part"), "partial");
    // The same name in other letter case, which must count as a leftover of this output too.
    writeFile(dir_.file(".OUT.TXT.zz99zz99.part"), "partial");
    // 0600 is the mode a run gives its hidden file. The next file has a name of the same shape but
    // mode 0644, and that is what keeps it.
    for (const char* name : {".Out.txt.abcd1234.part", ".OUT.TXT.zz99zz99.part"})
        ::chmod(dir_.file(name).c_str(), 0600);
    // Named so, but no run makes such a file: a user's own, kept.
    writeFile(dir_.file(".Out.txt.mine5678.part"), "not a leftover");
    ::chmod(dir_.file(".Out.txt.mine5678.part").c_str(), 0644);
    // Not hidden files of the name: kept.
    writeFile(dir_.file(".Out.txt.short.part"), "x");
    writeFile(dir_.file(".Other.abcd1234.part"), "x");
    SafeOutput first;
    ASSERT_EQ(first.open(out), 0);
    std::vector<std::string> names = namesIn(dir_.path());
    // The two leftovers are gone; the three kept files and the new hidden file make 4. The name
    // itself does not exist before place().
    EXPECT_EQ(names.size(), 4u);
    EXPECT_NE(std::find(names.begin(), names.end(), ".Out.txt.mine5678.part"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ".Out.txt.short.part"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ".Other.abcd1234.part"), names.end());

    // Another run on the name, in any spelling, is refused while the first
    // writes, and after it has placed its file until it lets it go.
    EXPECT_TRUE(SafeOutput::heldElsewhere(dir_.file("out.TXT")));
    // Both outputs live in one process, so the hold must work between objects too. An fcntl lock
    // owned by the process would not conflict here.
    SafeOutput second;
    EXPECT_EQ(second.open(dir_.file("OUT.txt")), EBUSY);
    EXPECT_EQ(second.inTheWay(), "another run is writing it");
    writeAll(first.fd(), "first");
    ASSERT_EQ(first.place(), 0);
    EXPECT_TRUE(SafeOutput::heldElsewhere(out));
    EXPECT_EQ(second.open(out), EBUSY);
    first.release();
    EXPECT_FALSE(SafeOutput::heldElsewhere(out));
    ASSERT_EQ(second.open(out), 0);
    second.abandon();
    EXPECT_EQ(readFile(out), "first");

    // A run may leave its hidden file only when killed outright.
    const pid_t child = ::fork();
    // Every end of the child is _exit or a signal, so no destructor or exit handler copied from
    // the parent runs in it.
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeOutput killed;
        if (killed.open(out) != 0) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status of 1 or 2 fails here, so the child is known to have opened its output and
    // died by the signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The placed file, the three kept ones and the killed child's hidden file. The next open()
    // removes that last one, which brings the count back to 4.
    EXPECT_EQ(namesIn(dir_.path()).size(), 5u);
    SafeOutput third;
    ASSERT_EQ(third.open(out), 0);
    third.abandon();
    EXPECT_EQ(namesIn(dir_.path()).size(), 4u);
    EXPECT_EQ(readFile(dir_.file(".Out.txt.mine5678.part")), "not a leftover");
}

TEST_F(SafeOutputTest, WhatAnotherUserPutsInAnOpenFolderNeitherBlocksNorRedirects) {
    if (::geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
    const std::string shared = dir_.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, 0777 to 0755, so the open bits are set again here, with
    // the sticky bit.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string elsewhere = dir_.file("elsewhere");
    writeFile(elsewhere, "not for the run");
    // Another user's things where the run's hidden files and its lock would
    // go: a file, a link, a folder; and a link as an output's name.
    const std::string planted[] = {shared + "/.out.abcd1234.part", shared + "/.out.sorvek-lock",
                                   shared + "/.out.linklink.part", shared + "/.out.folders0.part",
                                   shared + "/link"};
    writeFile(planted[0], "theirs");
    writeFile(planted[1], "theirs");
    ASSERT_EQ(::symlink(elsewhere.c_str(), planted[2].c_str()), 0);
    ASSERT_EQ(::mkdir(planted[3].c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), planted[4].c_str()), 0);
    // lchown changes the links themselves; chown would follow them and give away the file they
    // point to.
    for (const std::string& p : planted) ASSERT_EQ(::lchown(p.c_str(), otherUser, otherUser), 0);
    // And one of their files that a process of theirs holds locked.
    const int theirs = ::open(planted[0].c_str(), O_RDWR);
    // Zeroed, the range starts at 0 with length 0, which means the whole file, and l_pid is 0 as
    // the F_OFD commands demand.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // This lock belongs to the open file description, so it can conflict even within this process,
    // as one held by another process would. It lasts until the descriptor is closed, after the
    // output is placed.
    ASSERT_EQ(::fcntl(theirs, F_OFD_SETLK, &lock), 0);

    SafeOutput output;
    ASSERT_EQ(output.open(shared + "/out"), 0);
    writeAll(output.fd(), "mine");
    ASSERT_EQ(output.place(), 0);
    output.release();
    EXPECT_EQ(readFile(shared + "/out"), "mine");
    for (const std::string& p : planted) {
        SCOPED_TRACE(p);
        // Also fails if the entry was removed, since statOf then records a failure.
        EXPECT_EQ(statOf(p).st_uid, otherUser);
    }
    EXPECT_EQ(readFile(planted[0]), "theirs");
    EXPECT_EQ(readFile(elsewhere), "not for the run");
    ::close(theirs);

    // Their link is not followed; the run's own link is.
    EXPECT_EQ(output.open(shared + "/link"), EACCES);
    EXPECT_EQ(output.inTheWay(),
              "a symbolic link of another user, in a folder open to all: not followed");
    EXPECT_EQ(readFile(elsewhere), "not for the run");
    // The same link, now owned by the user of the run: only the owner has changed, and it is
    // followed. The file it points to is replaced.
    ASSERT_EQ(::lchown(planted[4].c_str(), 0, 0), 0);
    ASSERT_EQ(output.open(shared + "/link"), 0);
    writeAll(output.fd(), "through my link");
    ASSERT_EQ(output.place(), 0);
    EXPECT_EQ(readFile(elsewhere), "through my link");
}

TEST_F(SafeOutputTest, DevicesAndPipesAreWrittenInPlaceAndFoldersRefused) {
    SafeOutput output;
    ASSERT_EQ(output.open("/dev/null"), 0);
    EXPECT_TRUE(output.direct());
    EXPECT_TRUE(output.hidden().empty());
    EXPECT_EQ(output.place(), 0);
    const std::string fifo = dir_.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No reader: refused at once, never waited for.
    EXPECT_EQ(output.open(fifo), ENXIO);
    EXPECT_EQ(output.open(dir_.path()), EISDIR);
    EXPECT_EQ(output.inTheWay(), "a folder");
    EXPECT_EQ(output.open(dir_.file("none/out")), ENOENT);
    // A link to itself, so following it never ends at a file.
    ASSERT_EQ(::symlink("loop", dir_.file("loop").c_str()), 0);
    EXPECT_EQ(output.open(dir_.file("loop")), ELOOP);
    // None of the refused opens left a hidden file or a new name.
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"fifo", "loop"}));
}

TEST_F(SafeOutputTest, ANameOfAnOpenDescriptorIsWrittenThroughItFromWhereItStands) {
    const std::string file = dir_.file("redirected");
    const std::string link = dir_.file("to-descriptor");
    struct Row {
        const char* name;
        std::string path;  // %d: the descriptor
        int flags;         // of the descriptor open on the file
        std::string after;
    };
    // O_TRUNC empties the file at the test's own open, before SafeOutput sees it, which leaves
    // "new" alone. The O_APPEND rows keep "before;", which shows that open() does not truncate.
    const Row rows[] = {
        {"/dev/fd/N", "/dev/fd/%d", O_WRONLY | O_TRUNC, "new"},
        {"/proc/self/fd/N", "/proc/self/fd/%d", O_WRONLY | O_TRUNC, "new"},
        {"this process's number", "/proc/" + std::to_string(::getpid()) + "/fd/%d",
         O_WRONLY | O_TRUNC, "new"},
        {"appended to", "/dev/fd/%d", O_WRONLY | O_APPEND, "before;new"},
        {"a link to /dev/fd/N", link, O_RDWR | O_APPEND, "before;new"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(file, "before;");
        const int fd = ::open(file.c_str(), row.flags);
        ASSERT_GE(fd, 0);
        char path[128];
        // The last row's path has no %d; snprintf ignores the argument left over.
        std::snprintf(path, sizeof path, row.path.c_str(), fd);
        ::unlink(link.c_str());
        // Made again for each row, as the descriptor's number may differ.
        ASSERT_EQ(::symlink(("/dev/fd/" + std::to_string(fd)).c_str(), link.c_str()), 0);
        const ino_t inode = statOf(file).st_ino;
        SafeOutput output;
        ASSERT_EQ(output.open(path), 0);
        EXPECT_TRUE(output.direct());
        writeAll(output.fd(), "new");
        EXPECT_EQ(output.place(), 0);
        // The same file, written through the descriptor: nothing renamed
        // over it, nothing beside it.
        EXPECT_EQ(statOf(file).st_ino, inode);
        EXPECT_EQ(readFile(file), row.after);
        EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"redirected", "to-descriptor"}));
        // place() closes the output's own descriptor, not the one the path named, which stays with
        // its owner.
        EXPECT_GE(::fcntl(fd, F_GETFD), 0);  // still open
        ::close(fd);
    }
    // A descriptor not open, or not for writing: refused, the file as it was.
    writeFile(file, "before;");
    const int reading = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(reading, 0);
    // Duplicated and closed at once, to get a number that was valid a moment ago and now has no
    // open file.
    const int closed = ::dup(reading);
    ASSERT_GE(closed, 0);
    ::close(closed);
    for (const int fd : {reading, closed}) {
        SafeOutput output;
        EXPECT_EQ(output.open("/dev/fd/" + std::to_string(fd)), EBADF) << fd;
        EXPECT_EQ(output.inTheWay(), "a descriptor that is not open for writing");
    }
    ::close(reading);
    EXPECT_EQ(readFile(file), "before;");
}

// Each stream is tried in a child of its own, so the test program keeps its streams. The child's
// exit status tells which step failed. All three must be open when the test program starts, or
// closedAtStart would be true for more than one.
TEST(StandardStreams, AClosedOneIsOpenedOnTheNullDevice) {
    for (int closed = 0; closed <= 2; ++closed) {
        SCOPED_TRACE(closed);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(closed);
            if (!openClosedStandardStreams()) ::_exit(1);
            for (int fd = 0; fd <= 2; ++fd)
                if (closedAtStart(fd) != (fd == closed)) ::_exit(5);
            struct stat st, null;
            if (::fstat(closed, &st) != 0 || ::stat("/dev/null", &null) != 0) ::_exit(2);
            // st_rdev is the device a node stands for, so equal values mean the stream is on the
            // null device, whatever path opened it.
            if (st.st_rdev != null.st_rdev) ::_exit(3);
            // The next file opened is none of them.
            if (::open("/dev/null", O_RDONLY) <= 2) ::_exit(4);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace pc
