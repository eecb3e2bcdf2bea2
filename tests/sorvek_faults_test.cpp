// The built sorvek meeting faults as a user meets them: a full device, a
// file system filling up, ESC, a read error, a keyfile that goes away or is
// cut, a keyfile that is the plaintext under another spelling, an output
// named like the resident keytext file; the overwrite in place; an end from
// outside. After each the plaintext is intact and no clean-up was offered,
// or the run was complete and its ciphertext decrypts to the plaintext.
//
// Read errors and actions at a chosen moment of a run come from a watcher of
// the program's read(2) calls (a seccomp user notification, set up in the
// child before it starts the program): at the Nth read of a file it can fail
// that read with EIO, remove or cut the keyfile, or send a signal, while the
// program waits in that very read. The program runs unchanged.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/fiemap.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testkit/answers.hpp"
#include "testkit/other_user.hpp"
#include "testkit/skipped_rows.hpp"
#include "tests/program_run.hpp"

namespace {

namespace fsys = std::filesystem;
using testkit::readFile;
using testkit::writeFile;

// ---- Key scripts ----------------------------------------------------------

// The answers of one job up to its run: the resident keytext, an optional
// keyfile (no skip, not for the fontstring only, no random characters), the
// default options, the blank display (so a key follows the run), password
// "pw", no fontstring. Encrypting when `encrypt`.
testkit::SorvekAnswers answersUpToTheRun(bool encrypt, const std::string& input,
                                         const std::string& keyfile, const std::string& output) {
    testkit::SorvekAnswers a;
    a.mode = encrypt ? "E" : "D";
    a.input = input + "{Enter}";
    if (!keyfile.empty()) a.withKeyfile(keyfile);
    a.output = output + "{Enter}";
    a.display = "b";
    return a.upToTheRun();
}
std::string jobUpToTheRun(bool encrypt, const std::string& input, const std::string& keyfile,
                          const std::string& output) {
    return answersUpToTheRun(encrypt, input, keyfile, output).script();
}

// After the run: the key it waits for, then "o" to overwrite the input, "r"
// to rename, "o" to overwrite the keyfile and ENTER. A clean-up that is not
// offered leaves "o" to the rerun question, which ends the program.
const std::string destroyEverything = "xoro{Enter}";
// After the run: its key, no overwrite, no rerun (a keyfile's overwrite
// question needs one more ENTER).
const std::string keepEverything = "x{Enter}{Enter}";

// Plaintext of letters and blanks only: one ciphertext character each.
std::string letters(std::size_t n) {
    std::string text;
    unsigned state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned r = (state >> 16) % 27;
        text += r == 26 ? ' ' : static_cast<char>('a' + r);
    }
    return text;
}

// Whether some screen of the run shows `text`, also where it wraps across
// rows (blanks run together).
bool shownSomewhere(const std::string& screens, const std::string& text) {
    auto squeezed = [](const std::string& t) {
        std::string out;
        for (char c : t)
            if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        return out;
    };
    const std::string wanted = squeezed(text);
    for (const auto& screen : testkit::snapshots(screens)) {
        std::string rows;
        for (std::string row : screen.rows()) {
            row.resize(std::max<std::size_t>(row.size(), 80), ' ');
            rows += row;
        }
        if (squeezed(rows).find(wanted) != std::string::npos) return true;
    }
    return false;
}

// ---- Running the program, with its reads watched ---------------------------

// What to do at a read(2) of `file` (a path as the system shows it,
// /proc/PID/fd): the first that starts at or past byte `fromByte` of it. The
// file is read from its start, in reads of whatever size the program asks
// for (128 bytes for a device or a pipe, a large block for a regular file).
struct ReadWatch {
    std::string file;
    std::int64_t fromByte = 0;
    // Runs while the program waits in that read; gives the errno the read
    // fails with, 0 to let it go on, or -1 to leave it unanswered (for a
    // signal, which then interrupts it).
    std::function<int(pid_t)> act;
    // Runs again at every later read too (a part of the disk gone bad).
    bool fromThenOn = false;
};

struct WatchedRun {
    bool started = false;  // false: the watcher could not be set up
    std::string why;       // ... and why
    testkit::RunResult result;
    std::int64_t actedAt = -1;  // where the read acted on started; -1: none was
};

#if defined(__x86_64__)
constexpr unsigned auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned auditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned auditArch = 0;
#endif

// In the child: every read(2) from now on waits for the watcher. Gives the
// listener's descriptor, or -1 with errno.
int watchReads() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                                 filter};
    if (auditArch == 0) {
        errno = ENOSYS;
        return -1;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                      SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// A message of one byte over a socket, which may carry a descriptor.
struct DescriptorMessage {
    DescriptorMessage() {
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;

    char data = 0;
    struct iovec io = {&data, 1};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr header {};
};

// The listener (or, when there is none, the errno of its failure).
void sendDescriptor(int socket, int fd, int error) {
    DescriptorMessage m;
    m.data = static_cast<char>(error);
    if (fd < 0) {
        m.header.msg_control = nullptr;
        m.header.msg_controllen = 0;
    } else {
        struct cmsghdr* c = CMSG_FIRSTHDR(&m.header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    [[maybe_unused]] ssize_t sent = ::sendmsg(socket, &m.header, 0);
}

// The descriptor sent, or -1 and the child's errno.
int receiveDescriptor(int socket, int& error) {
    DescriptorMessage m;
    error = EIO;
    if (::recvmsg(socket, &m.header, 0) != 1) return -1;
    error = m.data;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m.header);
    if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

std::string descriptorPath(pid_t pid, std::uint64_t fd) {
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%llu", static_cast<int>(pid),
                  static_cast<unsigned long long>(fd));
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Answers the program's reads until it has ended; gives its wait status,
// and in `actedAt` where the read acted on started.
int serveReads(pid_t pid, int listener, const ReadWatch& watch, std::int64_t& actedAt) {
    // Where the program is in the file: each read let through takes what
    // its count asks for, up to the file's end.
    const auto size = static_cast<std::int64_t>(fsys::file_size(watch.file));
    std::int64_t position = 0;
    int status = 0;
    for (;;) {
        struct pollfd p = {listener, POLLIN, 0};
        const int n = ::poll(&p, 1, 100);
        if (n > 0 && (p.revents & POLLIN)) {
            struct seccomp_notif request;
            std::memset(&request, 0, sizeof request);
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) == 0) {
                struct seccomp_notif_resp response;
                std::memset(&response, 0, sizeof response);
                response.id = request.id;
                response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                bool answer = true;
                if (descriptorPath(request.pid, request.data.args[0]) == watch.file) {
                    int error = 0;
                    if (position >= watch.fromByte && (actedAt < 0 || watch.fromThenOn)) {
                        if (actedAt < 0) actedAt = position;
                        error = watch.act(pid);
                    }
                    if (error < 0) answer = false;
                    if (error > 0) {
                        response.flags = 0;
                        response.error = -error;
                    }
                    if (error == 0)
                        position += std::min(static_cast<std::int64_t>(request.data.args[2]),
                                             size - position);
                }
                // A read that a signal interrupted is gone: ENOENT.
                if (answer) ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
            }
        } else if (n > 0 && (p.revents & (POLLHUP | POLLERR))) {
            break;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    }
    ::waitpid(pid, &status, 0);
    return status;
}

// The program run by testkit::runProcess; with a watch, its reads
// go through serveReads.
WatchedRun runSorvek(testkit::RunOptions options,
                     const std::optional<ReadWatch>& watch = std::nullopt,
                     const std::string& program = SORVEK_PROGRAM) {
    WatchedRun run;
    int sockets[2] = {-1, -1};
    if (watch) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            run.why = "no socket pair";
            return run;
        }
        options.beforeStart = [&] {
            ::close(sockets[0]);
            const int listener = watchReads();
            sendDescriptor(sockets[1], listener, listener < 0 ? errno : 0);
            if (listener < 0) ::_exit(125);
            ::close(listener);
        };
        options.wait = [&](pid_t pid) {
            ::close(sockets[1]);
            int error = 0, status = 0;
            const int listener = receiveDescriptor(sockets[0], error);
            ::close(sockets[0]);
            if (listener < 0) {
                ::waitpid(pid, &status, 0);
                run.why = std::string("reads cannot be watched here: ") + std::strerror(error);
                return status;
            }
            status = serveReads(pid, listener, *watch, run.actedAt);
            ::close(listener);
            run.started = true;
            return status;
        };
    }
    run.result = testkit::runProcess(program, options);
    if (!watch) run.started = true;
    return run;
}

// The path the system shows for `name` in `dir` (what /proc/PID/fd shows).
std::string systemPath(const std::string& dir, const std::string& name) {
    return fsys::canonical(fsys::path(dir) / name).string();
}

// A directory holding a resident keytext file of its own.
const std::string residentKeytext = "A resident keytext of the tests, nothing more.\n";
struct JobDirectory : testing_support::SorvekJobDir {
    JobDirectory() : SorvekJobDir(residentKeytext) {}
};

// What a watched read does to the job in `dir`: fail with EIO, take the
// keyfile away, cut it to nothing.
int failRead(const std::string&, pid_t) { return EIO; }
int removeKeyfile(const std::string& dir, pid_t) {
    fsys::remove(dir + "/key.bin");
    return 0;
}
int cutKeyfile(const std::string& dir, pid_t) {
    fsys::resize_file(dir + "/key.bin", 0);
    return 0;
}
// Bytes written over a file in place: the same file, of the same size.
void writeInPlace(const std::string& path, const std::string& bytes, off_t at, bool truncate) {
    const int fd = ::open(path.c_str(), O_WRONLY | (truncate ? O_TRUNC : 0));
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
    ::close(fd);
}
int writeOverKeyfileByte(const std::string& dir, pid_t) {
    writeInPlace(dir + "/key.bin", "X", 3, false);
    return 0;
}
int writeKeyfileAnew(const std::string& dir, pid_t) {
    writeInPlace(dir + "/key.bin", std::string(100, 'k'), 0, true);
    return 0;
}

testkit::RunOptions optionsIn(const std::string& dir, const std::string& keys) {
    testkit::RunOptions options;
    options.directory = dir;
    options.keys = keys;
    options.env["SORVEK_KEYTEXT_FILE"] = dir + "/keytext.txt";
    return options;
}

// The plaintext back from `ciphertext` in `dir`, decrypted with `keyfile`.
std::string decrypted(const std::string& dir, const std::string& ciphertext,
                      const std::string& keyfile = "") {
    const WatchedRun run =
        runSorvek(optionsIn(dir, jobUpToTheRun(false, ciphertext, keyfile, "back.txt") +
                                     keepEverything + (keyfile.empty() ? "" : "{Enter}")));
    EXPECT_EQ(run.result.status, 0) << run.result.err << testkit::lastScreen(run.result.screens);
    return readFile(dir + "/back.txt");
}

// The ciphertext of a complete run over `plaintext`, made in a directory of
// its own.
std::string fullCiphertext(const std::string& plaintext) {
    const JobDirectory job;
    const std::string& dir = job.path();
    writeFile(dir + "/plain.txt", plaintext);
    const WatchedRun run = runSorvek(
        optionsIn(dir, jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + keepEverything));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    return readFile(dir + "/cipher.txt");
}

// A small file system mounted for the run, where the machine lets us.
struct SmallFileSystem {
    explicit SmallFileSystem(const std::string& at) : path(at) {
        fsys::create_directory(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) why = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    std::string path;
    bool mounted = false;
    std::string why;
};

// ---- The faults ---------------------------------------------------------

TEST(SorvekFaults, ThePlaintextSurvivesEveryFaultOrTheCiphertextDecrypts) {
    struct Fault {
        const char* name;
        std::string plainName;
        std::size_t plainSize;
        std::string keyfile;  // a keyfile of its own, or the plaintext's other spelling
        std::string output;   // answers to the output question
        std::string beforeRun, afterRun;
        // A read of the plaintext to act on (the first at or past this
        // byte), and what to do there.
        std::int64_t fromByte;
        std::function<int(const std::string& dir, pid_t)> act;
        bool smallFileSystem;
        // The run's end: "" for a complete run, else the reason shown.
        std::string incomplete;
        std::vector<std::string> shown;
    };
    // Every read from the one past the first 1024 bytes on fails: EIO. (A
    // plaintext of several large blocks, so that it fails within the run.)
    const std::string readError = "read error";
    // clang-format off
    const Fault faults[] = {
        {"full device", "plain.txt", 50000, "", "/dev/full", "", destroyEverything, 0, nullptr,
         false, "Error 61 in line 5",
         {"plaintext file plain.txt kept;", "ciphertext file /dev/full is incomplete"}},
        {"file system filling up", "plain.txt", 200000, "", "small/cipher.txt", "",
         destroyEverything, 0, nullptr, true, "Error 61 in line 5",
         {"ciphertext file small/cipher.txt not written"}},
        {"ESC during the run", "plain.txt", 100000, "", "cipher.txt", "{poll 3000}{Esc}",
         destroyEverything, 0, nullptr, false, "ESC",
         {"ciphertext file cipher.txt holds the ciphertext of the first"}},
        {"read error", "plain.txt", 300000, "", "cipher.txt", "", destroyEverything, 1024,
         failRead, false, "Error 72 in line 1",
         {"ciphertext file cipher.txt holds the ciphertext of the first"}},
        {"keyfile removed", "plain.txt", 300000, "key.bin", "cipher.txt", "", destroyEverything,
         1152, removeKeyfile, false, "Error 53 in line 30", {"ciphertext file cipher.txt not written"}},
        {"keyfile cut to nothing", "plain.txt", 300000, "key.bin", "cipher.txt", "",
         destroyEverything, 1152, cutKeyfile, false, "keyfile key.bin changed",
         {"ciphertext file cipher.txt not written"}},
        // Overwritten as the plaintext, it is not overwritten again as the
        // keyfile: that name now reaches the ciphertext.
        {"keyfile is the plaintext", "in.bin", 5000, "IN.BIN", "out.bin", "", destroyEverything, 0,
         nullptr, false, "", {"(O)verwrite keyfile IN.BIN? o", "   IN.BIN was overwritten already"}},
        {"output is the resident keytext", "plain.txt", 5000, "", "KEYTEXT.TXT{Enter}cipher.txt", "",
         keepEverything, 0, nullptr, false, "", {"Name error 55"}},
    };
    // clang-format on
    testkit::SkippedRows skipped;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const JobDirectory job;
        const std::string& dir = job.path();
        const std::string plaintext = letters(f.plainSize);
        writeFile(dir + "/" + f.plainName, plaintext);
        const std::string keyfileBytes = letters(100).substr(0, 100);
        const bool ownKeyfile = f.keyfile == "key.bin";
        if (ownKeyfile) writeFile(dir + "/key.bin", keyfileBytes);
        const std::string keytext = readFile(dir + "/keytext.txt");

        std::optional<SmallFileSystem> small;
        if (f.smallFileSystem) {
            small.emplace(dir + "/small");
            if (!small->mounted) {
                skipped.note(f.name, "no file system can be mounted here (" + small->why + ")");
                continue;
            }
        }
        std::optional<ReadWatch> watch;
        if (f.act)
            watch = ReadWatch{systemPath(dir, f.plainName), f.fromByte,
                              [&](pid_t pid) { return f.act(dir, pid); }, f.name == readError};
        const WatchedRun run =
            runSorvek(optionsIn(dir, jobUpToTheRun(true, f.plainName, f.keyfile, f.output) +
                                         f.beforeRun + f.afterRun),
                      watch);
        if (!run.started) {
            skipped.note(f.name, run.why);
            continue;
        }
        const testkit::RunResult& r = run.result;
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& text : f.shown)
            EXPECT_TRUE(shownSomewhere(r.screens, text)) << text << "\n" << r.screens;
        EXPECT_EQ(readFile(dir + "/keytext.txt"), keytext);

        if (!f.incomplete.empty()) {
            // The plaintext, untouched; no clean-up question.
            const std::string line = "Run incomplete (" + f.incomplete + "):";
            EXPECT_NE(r.screens.find(line), std::string::npos) << line << "\n"
                                                               << testkit::lastScreen(r.screens);
            EXPECT_EQ(r.screens.find("(O)verwrite"), std::string::npos);
            EXPECT_EQ(readFile(dir + "/" + f.plainName), plaintext);
            if (ownKeyfile && !f.act) {
                EXPECT_EQ(readFile(dir + "/key.bin"), keyfileBytes);
            }
            continue;
        }
        // A complete run: whatever was destroyed, the ciphertext decrypts.
        EXPECT_EQ(r.screens.find("Run incomplete"), std::string::npos) << r.screens;
        const bool renamed = f.afterRun == destroyEverything;
        const std::string ciphertextName = renamed ? f.plainName : "cipher.txt";
        std::string keyfile;
        if (f.keyfile == "IN.BIN") {
            // The keyfile was the plaintext: decrypt with a copy of it.
            writeFile(dir + "/copy.bin", plaintext);
            keyfile = "copy.bin";
        }
        EXPECT_EQ(decrypted(dir, ciphertextName, keyfile), plaintext);
    }
    if (skipped.any()) GTEST_SKIP() << skipped;
}

TEST(SorvekFaults, AReadErrorLeavesTheCiphertextOfEveryByteReadBefore) {
    const std::string plaintext = letters(300000);
    const std::string full = fullCiphertext(plaintext);
    ASSERT_EQ(full.size(), plaintext.size());
    const JobDirectory job;
    const std::string& dir = job.path();
    writeFile(dir + "/plain.txt", plaintext);
    const WatchedRun run = runSorvek(
        optionsIn(dir, jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + keepEverything),
        ReadWatch{systemPath(dir, "plain.txt"), 1024, [](pid_t) { return EIO; }, true});
    if (!run.started) GTEST_SKIP() << run.why;
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    // The read that failed started after the first 1024 bytes, within the
    // plaintext.
    ASSERT_GE(run.actedAt, 1024);
    ASSERT_LT(run.actedAt, std::int64_t(plaintext.size()));
    EXPECT_EQ(readFile(dir + "/cipher.txt"), full.substr(0, std::size_t(run.actedAt)));
}

// ---- What the user has, kept -------------------------------------------------

// The names in a directory, hidden ones too, but for the runner's own.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name != ".keys" && name != ".screens" && name != ".stderr" && name != ".stdout")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The largest beep count the run's snapshots show.
int mostBeeps(const std::string& screens) {
    int most = 0;
    for (std::size_t at = screens.find(" beeps "); at != std::string::npos;
         at = screens.find(" beeps ", at + 1))
        most = std::max(most, std::atoi(screens.c_str() + at + 7));
    return most;
}

mode_t permissionsOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// A row of the table below: a job in a directory of its own.
struct KeptRow {
    const char* name;
    // Files of the directory before the run (path, bytes).
    std::vector<std::pair<std::string, std::string>> files;
    std::string keys;
    std::vector<std::string> shown;  // each somewhere on the screens
    // A read of plain.txt to act on, at or past this byte.
    std::int64_t fromByte = -1;
    std::function<int(const std::string& dir, pid_t)> act;
    std::function<void(const std::string& dir, const testkit::RunResult&)> check;
    // Run as a user the permissions hold for (root passes them all).
    bool unprivileged = false;
};

// Runs the row with `program`; gives "" when it ran, else why it could not.
std::string runKeptRow(const KeptRow& row, const std::string& program) {
    const JobDirectory job;
    const std::string& dir = job.path();
    for (const auto& [name, bytes] : row.files) writeFile(dir + "/" + name, bytes);
    ::chmod((dir + "/plain.txt").c_str(),
            std::string(row.name) == "a private plaintext" ? 0600 : 0644);
    ::mkfifo((dir + "/plain.fifo").c_str(), 0600);
    ::mkfifo((dir + "/key.fifo").c_str(), 0600);
    fsys::create_directory(dir + "/sub");
    testkit::RunOptions options = optionsIn(dir, row.keys);
    std::optional<testkit::ProgramCopy> copy;
    std::string runs = program;
    if (row.unprivileged) {
        fsys::create_directory(dir + "/locked");
        ::chmod((dir + "/locked").c_str(), 0555);
        ::chmod(dir.c_str(), 0777);
        if (::geteuid() == 0) {
            // The build tree may be out of that user's reach.
            copy.emplace(program);
            if (!copy->ready()) return copy->why();
            runs = copy->path();
            options.beforeStart = testkit::becomeUser();
        }
    }
    // A program that waits for ever is ended: that row failed.
    options.timeoutSeconds = 60;
    std::optional<ReadWatch> watch;
    if (row.act)
        watch = ReadWatch{systemPath(dir, "plain.txt"), row.fromByte,
                          [&](pid_t pid) { return row.act(dir, pid); }};
    const WatchedRun run = runSorvek(options, watch, runs);
    if (!run.started) return run.why;
    for (const std::string& text : row.shown)
        EXPECT_TRUE(shownSomewhere(run.result.screens, text))
            << text << "\n"
            << testkit::lastScreen(run.result.screens);
    fsys::remove(dir + "/plain.fifo");
    fsys::remove(dir + "/key.fifo");
    fsys::remove(dir + "/sub");
    row.check(dir, run.result);
    return "";
}

KeptRow outputInAFolderWithoutWritePermission() {
    return {
        "an output in a folder without write permission",
        {{"plain.txt", letters(500)}},
        jobUpToTheRun(true, "plain.txt", "", "locked/cipher.txt{Enter}cipher.txt") + keepEverything,
        {"Error 75 in line 49"},
        -1,
        nullptr,
        [](const std::string& dir, const testkit::RunResult& r) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fsys::is_empty(dir + "/locked"));
            EXPECT_EQ(decrypted(dir, "cipher.txt"), letters(500));
        },
        true};
}

TEST(SorvekFaults, EveryRefusedOrIncompleteRunKeepsWhatTheUserHas) {
    // A plaintext of bytes and letters whose first byte 26 is its 41st byte.
    std::string binary = letters(40) + '\x1a';
    for (std::size_t i = binary.size(); i < 100000; ++i)
        binary += static_cast<char>((i * 7919u) % 256);
    const std::string longPlain = letters(300000);
    const std::string longName(255, 'a');
    std::string pastTenMillion(12345679, 'x');
    pastTenMillion.back() = '\x1a';

    // The other run of "two runs on one output name", run while the first
    // waits in its read.
    testkit::RunResult second;
    const std::string secondPlain = letters(3000).substr(1000);
    const KeptRow rows[] = {
        {"a byte 26 before the end of a binary file",
         {{"plain.txt", binary}},
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + destroyEverything,
         {"Run incomplete (a byte 26 at 40 of 100000 bytes):",
          "ciphertext file cipher.txt holds the ciphertext of the first 40 of 100000 bytes"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(readFile(dir + "/plain.txt"), binary);
             EXPECT_EQ(decrypted(dir, "cipher.txt"), binary.substr(0, 40));
         }},
        {"a byte 26 past ten million bytes: the counts whole",
         {{"plain.txt", pastTenMillion}},
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + destroyEverything,
         {"Run incomplete (a byte 26 at 12345678 of 12345679 bytes):",
          "ciphertext file cipher.txt holds the ciphertext of the first 12345678 of 12345679 "
          "bytes"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(readFile(dir + "/plain.txt"), pastTenMillion);
         }},
        {"two runs on one output name",
         {{"plain.txt", longPlain}, {"second.txt", secondPlain}},
         jobUpToTheRun(true, "plain.txt", "", "out.cip") + destroyEverything,
         {},
         1024,
         [&](const std::string& dir, pid_t) {
             // Refused at its question while the first writes out.cip, it
             // names another output.
             second = runSorvek(optionsIn(dir, jobUpToTheRun(true, "second.txt", "",
                                                             "out.cip{Enter}other.cip") +
                                                   destroyEverything))
                          .result;
             return 0;
         },
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_NE(second.screens.find("Name error 55"), std::string::npos);
             // Each plaintext's ciphertext took its name.
             EXPECT_EQ(decrypted(dir, "plain.txt"), longPlain);
             EXPECT_EQ(decrypted(dir, "second.txt"), secondPlain);
         }},
        {"a plaintext changed during the run, then its overwrite asked",
         {{"plain.txt", longPlain}},
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + "xo{Enter}",
         {"plain.txt changed since the run read it: not overwritten"},
         25472,
         [](const std::string& dir, pid_t) {
             writeInPlace(dir + "/plain.txt", "EDITED", 0, false);
             return 0;
         },
         [&](const std::string& dir, const testkit::RunResult& r) {
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_EQ(readFile(dir + "/plain.txt"), "EDITED" + longPlain.substr(6));
             EXPECT_EQ(decrypted(dir, "cipher.txt"), longPlain);
         }},
        {"an existing output named, then the job abandoned",
         {{"plain.txt", letters(5000)}, {"cipher.txt", "an older ciphertext"}},
         [] {
             testkit::SorvekAnswers a;
             a.mode = "E";
             return a.escapeAt(&testkit::SorvekAnswers::autokey).script();
         }(),
         {"(R)erun?"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(readFile(dir + "/cipher.txt"), "an older ciphertext");
             EXPECT_EQ(namesIn(dir),
                       (std::vector<std::string>{"cipher.txt", "keytext.txt", "plain.txt"}));
         }},
        {"an existing output and a run killed",
         {{"plain.txt", longPlain}, {"cipher.txt", "an older ciphertext"}},
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + keepEverything,
         {},
         25472,
         [](const std::string&, pid_t pid) {
             ::kill(pid, SIGKILL);
             return -1;
         },
         [&](const std::string& dir, const testkit::RunResult& r) {
             EXPECT_EQ(r.status, 128 + SIGKILL);
             EXPECT_EQ(readFile(dir + "/cipher.txt"), "an older ciphertext");
         }},
        {"an existing output and ESC during the run",
         {{"plain.txt", longPlain}, {"cipher.txt", "an older ciphertext"}},
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + "{poll 3000}{Esc}" +
             destroyEverything,
         {"Run incomplete (ESC):", "ciphertext file cipher.txt holds the ciphertext of the first"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(readFile(dir + "/plain.txt"), longPlain);
             // What was enciphered took the name.
             const std::string back = decrypted(dir, "cipher.txt");
             EXPECT_FALSE(back.empty());
             EXPECT_LT(back.size(), longPlain.size());
             EXPECT_EQ(longPlain.substr(0, back.size()), back);
         }},
        {"random keyfile characters and the generator",
         {{"plain.txt", letters(5000)}, {"key.bin", letters(100)}},
         [] {
             testkit::SorvekAnswers a =
                 answersUpToTheRun(true, "plain.txt", "key.bin", "cipher.txt");
             a.addRandom = "3{Enter}";
             a.taps = "x{poll 2}a{poll 2}b{poll 2}c";
             a.generator = "u";
             return a.script();
         }() +
             destroyEverything,
         {"Random keyfile characters moved the generator; with it this cannot be decrypted",
          "Run incomplete (random keyfile characters moved the generator: this ciphertext cannot "
          "be decrypted):"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult& r) {
             EXPECT_EQ(readFile(dir + "/plain.txt"), letters(5000));
             EXPECT_EQ(r.screens.find("(O)verwrite"), std::string::npos);
         }},
        {"a decryption onto the screen",
         {{"plain.txt", letters(5000)}, {"cipher.txt", fullCiphertext(letters(5000))}},
         jobUpToTheRun(false, "cipher.txt", "", "") + "xo{Enter}",
         {},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult& r) {
             EXPECT_EQ(r.screens.find("(O)verwrite"), std::string::npos);
             EXPECT_EQ(decrypted(dir, "cipher.txt"), letters(5000));
         }},
        {"an output name that reaches the line's limit",
         {{"plain.txt", letters(5000)}, {longName, "a file of that name"}},
         jobUpToTheRun(true, "plain.txt", "", std::string(300, 'a') + "{Enter}cipher.txt") +
             keepEverything,
         {"Name error 64"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult& r) {
             EXPECT_EQ(readFile(dir + "/" + longName), "a file of that name");
             // A beep for each of the 45 keys the full line did not take.
             EXPECT_GE(mostBeeps(r.screens), 45);
             EXPECT_EQ(decrypted(dir, "cipher.txt"), letters(5000));
         }},
        {"a FIFO without a writer as the input and as the keyfile",
         {{"plain.txt", letters(500)}},
         jobUpToTheRun(true, "plain.fifo", "key.fifo", "cipher.txt") + "x{Enter}{Enter}{Enter}",
         {"(R)erun?"},
         -1,
         nullptr,
         [&](const std::string&, const testkit::RunResult& r) {
             EXPECT_FALSE(r.timedOut);
             EXPECT_EQ(r.status, 0);
         }},
        {"a folder as the output and as the input",
         {{"plain.txt", letters(500)}},
         jobUpToTheRun(true, "sub{Enter}plain.txt", "", "sub{Enter}cipher.txt") + keepEverything,
         {"Error 75 in line 41", "Error 75 in line 49"},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(decrypted(dir, "cipher.txt"), letters(500));
         }},
        outputInAFolderWithoutWritePermission(),
        {"a private plaintext",
         {{"plain.txt", letters(500)}, {"open.txt", letters(400)}},
         // Encrypted, overwritten and renamed; then the other kept.
         jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + "xor" + "r" +
             jobUpToTheRun(true, "open.txt", "", "open.cip") + keepEverything,
         {},
         -1,
         nullptr,
         [&](const std::string& dir, const testkit::RunResult&) {
             EXPECT_EQ(permissionsOf(dir + "/plain.txt"), 0600u);  // the ciphertext now
             EXPECT_EQ(permissionsOf(dir + "/open.cip"), 0644u);
             EXPECT_EQ(decrypted(dir, "plain.txt"), letters(500));
             EXPECT_EQ(permissionsOf(dir + "/back.txt"), 0600u);
         }},
    };
    const mode_t umaskBefore = ::umask(022);
    testkit::SkippedRows skipped;
    for (const KeptRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string why = runKeptRow(row, SORVEK_PROGRAM);
        if (!why.empty()) skipped.note(row.name, why);
    }
    ::umask(umaskBefore);
    if (skipped.any()) GTEST_SKIP() << skipped;
}

// The row run as another user, from a build in a folder of mode 0700 (a
// clone there, or under /root): that user cannot reach the program.
TEST(SorvekFaults, TheRowAsAnotherUserRunsWhereThatUserCannotReachTheBuild) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs the program as another user; as this user the row runs "
                        "in the table";
    const testkit::TempDir clone;
    ASSERT_EQ(::chmod(clone.path().c_str(), 0700), 0);
    const std::string program = clone.file("build/sorvek");
    fsys::create_directory(clone.file("build"));
    fsys::copy_file(SORVEK_PROGRAM, program);
    ASSERT_FALSE(testkit::canExecute(program)) << "another user reaches " << program;
    const mode_t umaskBefore = ::umask(022);
    const std::string why = runKeptRow(outputInAFolderWithoutWritePermission(), program);
    ::umask(umaskBefore);
    if (!why.empty()) GTEST_SKIP() << why;
}

// The answers of one job with options of its own, up to the run.
struct JobOptions {
    bool autokey = false, generator = false;
    int level = 1;
    std::string passwords = "pw";
};
std::string jobWith(bool encrypt, const std::string& input, const std::string& output,
                    const JobOptions& o) {
    testkit::SorvekAnswers a = answersUpToTheRun(encrypt, input, "", output);
    if (o.autokey) a.autokey = "N";
    if (o.generator) a.generator = "u";
    a.security = std::to_string(o.level) + "{Enter}";
    a.passwords = o.passwords + "{Enter}";
    return a.script();
}

TEST(SorvekFaults, AfterEncryptOverwriteAndDecryptTheFileIsWholeOrUntouched) {
    std::mt19937 random(20250103);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every byte value; a byte 26 in two rounds of three.
        std::string plaintext(static_cast<std::size_t>(1 + pick(30000)), '\0');
        for (char& c : plaintext) c = static_cast<char>(pick(256));
        if (round % 3 == 0)
            std::replace(plaintext.begin(), plaintext.end(), '\x1a', 'Z');
        else
            plaintext[static_cast<std::size_t>(pick(int(plaintext.size())))] = '\x1a';
        JobOptions o;
        o.autokey = pick(2);
        o.generator = pick(2);
        o.level = 1 + pick(3);
        o.passwords = "pw" + std::to_string(pick(1000));
        const bool overwrite = pick(4) != 0, rename = pick(2), existing = pick(2);

        const JobDirectory job;
        const std::string& dir = job.path();
        writeFile(dir + "/plain.bin", plaintext);
        if (existing) writeFile(dir + "/cipher.txt", "an older ciphertext");
        std::string keys = jobWith(true, "plain.bin", "cipher.txt", o) + "x";
        keys += overwrite ? "o" : "{Enter}";
        keys += rename ? "r" : "{Enter}";
        keys += "{Enter}";
        const WatchedRun run = runSorvek(optionsIn(dir, keys));
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.result.status == 0 || run.result.status == 3) << run.result.err;
        if (readFile(dir + "/plain.bin") == plaintext) continue;  // untouched

        // Destroyed: its whole ciphertext is where the clean-up put it.
        const std::string ciphertext =
            fsys::exists(dir + "/cipher.txt") ? "cipher.txt" : "plain.bin";
        const WatchedRun back = runSorvek(
            optionsIn(dir, jobWith(false, ciphertext, "back.bin", o) + "x{Enter}{Enter}"));
        EXPECT_EQ(back.result.status, 0) << back.result.err;
        EXPECT_EQ(readFile(dir + "/back.bin"), plaintext);
    }
}

TEST(SorvekFaults, RunsAtOnceOnOneOutputNameNeverLoseAPlaintextAndItsCiphertext) {
    for (const int runs : {2, 3}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(runs) + " runs, round " + std::to_string(round));
            const testkit::TempDir shared;
            const std::string output = shared.file("out.cip");
            std::vector<std::string> dirs, plaintexts;
            std::vector<std::unique_ptr<JobDirectory>> jobs;
            for (int k = 0; k < runs; ++k) {
                jobs.push_back(std::make_unique<JobDirectory>());
                dirs.push_back(jobs.back()->path());
                plaintexts.push_back(letters(20000 + 140000 * std::size_t((k + round) % runs))
                                         .substr(std::size_t(k)));
                writeFile(dirs.back() + "/plain.txt", plaintexts.back());
            }
            // Every answer yes: overwrite, rename.
            std::vector<std::thread> started;
            for (int k = 0; k < runs; ++k)
                started.emplace_back([&, k] {
                    runSorvek(
                        optionsIn(dirs[std::size_t(k)],
                                  jobUpToTheRun(true, "plain.txt", "", output) + "xoro{Enter}"));
                });
            for (std::thread& t : started) t.join();

            // Each plaintext is untouched, or its whole ciphertext is in one
            // of the files left.
            for (int k = 0; k < runs; ++k) {
                const std::string& dir = dirs[std::size_t(k)];
                const std::string& plaintext = plaintexts[std::size_t(k)];
                if (fsys::exists(dir + "/plain.txt") && readFile(dir + "/plain.txt") == plaintext)
                    continue;
                bool found = false;
                std::vector<std::string> candidates = {output};
                for (const std::string& name : namesIn(dir))
                    if (name != "keytext.txt" && name != "back.txt")
                        candidates.push_back(dir + "/" + name);
                for (const std::string& candidate : candidates) {
                    if (found || !fsys::is_regular_file(candidate)) continue;
                    const JobDirectory scratchJob;
                    const std::string& scratch = scratchJob.path();
                    writeFile(scratch + "/c.txt", readFile(candidate));
                    found = decrypted(scratch, "c.txt") == plaintext;
                }
                EXPECT_TRUE(found)
                    << "the plaintext of run " << k << " is gone, and its ciphertext";
            }
        }
    }
}

// ---- The overwrite in place -----------------------------------------------

struct Extent {
    std::uint64_t logical, physical, length;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The file's block map, synced first; nothing when the file system keeps
// none that FIEMAP shows.
std::optional<std::vector<Extent>> blockMap(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    constexpr unsigned most = 256;
    std::vector<char> buffer(sizeof(struct fiemap) + most * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = most;
    const int ok = ::ioctl(fd, FS_IOC_FIEMAP, map);
    ::close(fd);
    if (ok != 0 || map->fm_mapped_extents == 0) return std::nullopt;
    std::vector<Extent> extents;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        extents.push_back({map->fm_extents[i].fe_logical, map->fm_extents[i].fe_physical,
                           map->fm_extents[i].fe_length});
    return extents;
}

// A directory on a file system whose files FIEMAP maps: the temporary one,
// else one beside the tests (a tmpfs keeps no block map).
std::unique_ptr<testkit::TempDir> mappedDirectory() {
    for (const bool temporary : {true, false}) {
        auto dir = temporary ? std::make_unique<testkit::TempDir>()
                             : std::make_unique<testkit::TempDir>(fsys::current_path().string());
        writeFile(dir->file("probe"), std::string(65536, 'p'));
        if (blockMap(dir->file("probe"))) {
            fsys::remove(dir->file("probe"));
            return dir;
        }
    }
    return nullptr;
}

TEST(SorvekFaults, TheOverwriteBlanksTheWholeFileInItsOwnBlocksBeforeTheDelete) {
    const auto found = mappedDirectory();
    if (!found) GTEST_SKIP() << "no file system here shows its block map (FIEMAP)";
    const std::string& dir = found->path();
    writeFile(dir + "/keytext.txt", residentKeytext);
    const std::string plaintext = letters(300000);
    writeFile(dir + "/plain.txt", plaintext);
    // A second name keeps the file after the program deletes its first.
    fsys::create_hard_link(dir + "/plain.txt", dir + "/kept.txt");
    struct stat before {};
    ASSERT_EQ(::stat((dir + "/kept.txt").c_str(), &before), 0);
    const auto mapBefore = blockMap(dir + "/kept.txt");
    ASSERT_TRUE(mapBefore);

    // Overwrite, no rename, no rerun.
    const WatchedRun run = runSorvek(
        optionsIn(dir, jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + "xo{Enter}{Enter}"));
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_FALSE(fsys::exists(dir + "/plain.txt"));
    struct stat after {};
    ASSERT_EQ(::stat((dir + "/kept.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);  // the program's name is gone
    EXPECT_EQ(blockMap(dir + "/kept.txt"), mapBefore);
    EXPECT_EQ(readFile(dir + "/kept.txt"), std::string(plaintext.size(), ' '));
    EXPECT_EQ(decrypted(dir, "cipher.txt"), plaintext);
}

// ---- An end from outside --------------------------------------------------

TEST(SorvekFaults, SigtermDuringARunLeavesTheOutputAsItWasAndNothingBesideIt) {
    const std::string plaintext = letters(300000);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing output" : "a new output");
        const JobDirectory job;
        const std::string& dir = job.path();
        writeFile(dir + "/plain.txt", plaintext);
        if (existing) writeFile(dir + "/cipher.txt", "an older ciphertext");
        const std::vector<std::string> before = namesIn(dir);
        // SIGTERM while the program waits in its read past the first 25472
        // bytes: it takes the request at its next poll.
        const WatchedRun run = runSorvek(
            optionsIn(dir, jobUpToTheRun(true, "plain.txt", "", "cipher.txt") + keepEverything),
            ReadWatch{systemPath(dir, "plain.txt"), 25472, [](pid_t pid) {
                          ::kill(pid, SIGTERM);
                          return -1;
                      }});
        if (!run.started) GTEST_SKIP() << run.why;
        EXPECT_EQ(run.result.status, 128 + SIGTERM) << run.result.err;
        ASSERT_GE(run.actedAt, 25472);
        EXPECT_EQ(namesIn(dir), before);
        if (existing) {
            EXPECT_EQ(readFile(dir + "/cipher.txt"), "an older ciphertext");
        }
        EXPECT_EQ(readFile(dir + "/plain.txt"), plaintext);
    }
}

}  // namespace

// ---- The command line --------------------------------------------------------

namespace {

// `sorvek encrypt` over plain.txt into `output` in `dir`, no passwords.
testkit::RunOptions encryptCommand(const std::string& dir, const std::string& output,
                                   const std::string& keyfile) {
    testkit::RunOptions options = optionsIn(dir, "");
    options.asCommand = true;
    options.arguments = {"encrypt", "--no-passwords", "-o", output};
    if (!keyfile.empty()) options.arguments.insert(options.arguments.end(), {"--keyfile", keyfile});
    options.arguments.push_back("plain.txt");
    return options;
}

}  // namespace

TEST(SorvekCommandLineFaults, LeaveNoOutputUnderTheNameAndTheInputAsItWas) {
    struct Fault {
        const char* name;
        std::size_t plainSize;
        std::string output;
        bool keyfile;
        std::int64_t fromByte;  // the read of the plaintext acted on
        std::function<int(const std::string& dir, pid_t)> act;
        bool everyRead;  // ... and every read after it
        bool smallFileSystem;
        int status;
        std::string message;  // a part of standard error
        std::size_t keyfileSize = 100;
    };
    auto signal = [](int sig) {
        return [sig](const std::string&, pid_t pid) {
            ::kill(pid, sig);
            return -1;
        };
    };
    // clang-format off
    const Fault faults[] = {
        {"full device", 50000, "/dev/full", false, 0, nullptr, false, false, 1,
         "Run incomplete (No space left on device writing /dev/full): plaintext file plain.txt "
         "kept; ciphertext file /dev/full is incomplete"},
        {"full device, the input shorter than a block", 40, "/dev/full", false, 0, nullptr, false, false,
         1, "Run incomplete (No space left on device writing /dev/full)"},
        {"file system filling up", 200000, "small/cipher.txt", false, 0, nullptr, false, true, 1,
         "Run incomplete (No space left on device writing small/cipher.txt): plaintext file "
         "plain.txt kept; ciphertext file small/cipher.txt "},
        {"keyfile removed", 300000, "cipher.txt", true, 1152, removeKeyfile, false, false, 1,
         "Run incomplete (No such file or directory reading key.bin)"},
        {"keyfile cut to nothing", 300000, "cipher.txt", true, 1152, cutKeyfile, false, false, 1,
         "Run incomplete (keyfile key.bin changed)"},
        {"keyfile byte written over in place", 300000, "cipher.txt", true, 1152, writeOverKeyfileByte,
         false, false, 1, "Run incomplete (keyfile key.bin changed)"},
        {"keyfile written anew, same size", 300000, "cipher.txt", true, 1152, writeKeyfileAnew,
         false, false, 1, "Run incomplete (keyfile key.bin changed)"},
        {"keyfile longer than the run, written over in place", 300000, "cipher.txt", true, 1152,
         writeOverKeyfileByte, false, false, 1, "Run incomplete (keyfile key.bin changed)", 400000},
        {"read error", 300000, "cipher.txt", false, 1024, failRead,
         true, false, 1, "Run incomplete (Input/output error reading plain.txt)"},
        {"SIGTERM", 300000, "cipher.txt", false, 25472, signal(SIGTERM), false, false, 128 + SIGTERM, ""},
        {"SIGINT", 300000, "cipher.txt", false, 25472, signal(SIGINT), false, false, 128 + SIGINT, ""},
        {"SIGHUP", 300000, "cipher.txt", false, 25472, signal(SIGHUP), false, false, 128 + SIGHUP, ""},
    };
    // clang-format on
    testkit::SkippedRows skipped;
    for (const Fault& f : faults) {
        for (const bool existing : {false, true}) {
            if (existing && f.output == "/dev/full") continue;
            SCOPED_TRACE(std::string(f.name) + (existing ? ", over an existing output" : ""));
            const JobDirectory job;
            const std::string& dir = job.path();
            const std::string plaintext = letters(f.plainSize);
            writeFile(dir + "/plain.txt", plaintext);
            const std::string keyfileBytes = letters(f.keyfileSize);
            if (f.keyfile) writeFile(dir + "/key.bin", keyfileBytes);
            std::optional<SmallFileSystem> small;
            if (f.smallFileSystem) {
                small.emplace(dir + "/small");
                if (!small->mounted) {
                    skipped.note(f.name, "no file system can be mounted here (" + small->why + ")");
                    break;
                }
            }
            const std::string output = dir + "/" + f.output;
            const std::string before = "an older ciphertext";
            if (existing) writeFile(output, before);
            std::optional<ReadWatch> watch;
            if (f.act)
                watch = ReadWatch{systemPath(dir, "plain.txt"), f.fromByte,
                                  [&](pid_t pid) { return f.act(dir, pid); }, f.everyRead};
            const WatchedRun run =
                runSorvek(encryptCommand(dir, f.output, f.keyfile ? "key.bin" : ""), watch);
            if (!run.started) {
                skipped.note(f.name, run.why);
                break;
            }
            const testkit::RunResult& r = run.result;
            EXPECT_EQ(r.status, f.status) << r.err;
            EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
            if (f.act) {
                EXPECT_GE(run.actedAt, f.fromByte);
            }
            // The name holds what it held, and nothing is left beside it.
            if (f.output != "/dev/full") {
                if (existing)
                    EXPECT_EQ(readFile(output), before);
                else
                    EXPECT_FALSE(fsys::exists(output));
                for (const auto& entry : fsys::directory_iterator(fsys::path(output).parent_path()))
                    EXPECT_EQ(entry.path().filename().string().find("cipher.txt."),
                              std::string::npos)
                        << entry.path();
            }
            EXPECT_EQ(readFile(dir + "/plain.txt"), plaintext);
        }
    }
    if (skipped.any()) GTEST_SKIP() << skipped;
}

TEST(SorvekCommandLineFaults, AWipeKeepsAnInputChangedDuringTheRun) {
    const JobDirectory job;
    const std::string& dir = job.path();
    const std::string plaintext = letters(300000);
    writeFile(dir + "/plain.txt", plaintext);
    testkit::RunOptions options = encryptCommand(dir, "cipher.txt", "");
    options.arguments.insert(options.arguments.begin() + 1, "--wipe-input");
    const std::string edit = "EDITED BY THE USER";
    const WatchedRun run =
        runSorvek(options, ReadWatch{systemPath(dir, "plain.txt"), 25472, [&](pid_t) {
                                         writeInPlace(dir + "/plain.txt", edit, 0, false);
                                         return 0;
                                     }});
    if (!run.started) GTEST_SKIP() << run.why;
    EXPECT_EQ(run.result.status, 5) << run.result.err;
    EXPECT_NE(run.result.err.find("input 'plain.txt' not wiped: it changed during the run"),
              std::string::npos)
        << run.result.err;
    // The edit is kept, and the ciphertext of what was read is in place.
    EXPECT_EQ(readFile(dir + "/plain.txt"), edit + plaintext.substr(edit.size()));
    EXPECT_EQ(readFile(dir + "/cipher.txt").size(), plaintext.size());
}

namespace {

// A run of a shell command line in `dir`, the program as "$S"; the command
// sets st to the status it is judged by (of sorvek in a pipeline).
struct ShellRun {
    int status = -1;
    std::string err;
};
ShellRun sorvekInShell(const std::string& dir, const std::string& command,
                       const std::string& more = "") {
    const testkit::TempDir outside;
    const std::string err = outside.file("stderr");
    const std::string script =
        "cd " + testkit::quote(dir) +
        " && export SORVEK_KEYTEXT_FILE=" + testkit::quote(dir + "/keytext.txt") +
        " S=" + testkit::quote(SORVEK_PROGRAM) + " " + more + " && " + "{ " + command + "; } 2>" +
        testkit::quote(err) + "; echo $st";
    ShellRun run;
    const std::string out = testkit::shell("bash -c " + testkit::quote(script) + " </dev/null");
    run.status = std::atoi(out.c_str());
    run.err = readFile(err);
    return run;
}

// Every regular file of a folder: its size and a hash of its bytes.
std::map<std::string, std::string> filesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fsys::directory_iterator(dir))
        if (entry.is_regular_file()) {
            const std::string bytes = readFile(entry.path());
            files[entry.path().filename()] = std::to_string(bytes.size()) + " bytes, hash " +
                                             std::to_string(std::hash<std::string>{}(bytes));
        }
    return files;
}

// A terminal for a run's output: what reaches it is read back.
struct Terminal {
    Terminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            name = ::ptsname(master);
    }
    ~Terminal() {
        if (master >= 0) ::close(master);
    }
    std::string shown() const {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        return text;
    }
    int master = -1;
    std::string name;
};

}  // namespace

TEST(SorvekCommandLineFaults, AWipeOrAnOutputThatWouldLoseTheOnlyCopyIsRefused) {
    // Less than a terminal holds unread.
    const std::string plaintext = letters(3000);
    Terminal terminal;
    if (terminal.name.empty()) GTEST_SKIP() << "no terminal can be opened here";
    struct Row {
        const char* name;
        std::string command;  // sets st
        int status;
        std::string message;                 // a part of standard error
        std::vector<std::string> madeFiles;  // new files the run leaves
        bool readOnly = false;               // the folder mounted read-only for the run
    };
    // clang-format off
    const Row rows[] = {
        {"a wipe, the plaintext shown on a terminal",
         "\"$S\" decrypt --no-passwords --wipe-input cipher.txt >\"$TTY\"; st=$?", 2,
         "--wipe-input needs an output file", {}},
        {"a wipe, the ciphertext into a pipe that fails",
         "\"$S\" encrypt --no-passwords --wipe-input plain.txt | cat >/dev/full; st=${PIPESTATUS[0]}", 2,
         "--wipe-input needs an output file", {}},
        {"a wipe, the output a name of the standard output",
         "\"$S\" encrypt --no-passwords --wipe-input -o /dev/stdout plain.txt >out.cip; st=$?", 2,
         "'/dev/stdout' names an open descriptor", {"out.cip"}},
        {"a wipe, the output a device",
         "\"$S\" encrypt --no-passwords --wipe-input -o /dev/null plain.txt; st=$?", 2,
         "'/dev/null' is not a regular file", {}},
        {"a wipe of a pipe after the run", 
         // The shell holds the pipe open until the run has it, so that neither
         // side can wait for the other for good.
         "mkfifo in.fifo && exec 4<>in.fifo && cat plain.txt >&4 && { "
         "\"$S\" encrypt --no-passwords --quiet --wipe-input -o piped.cip in.fifo 4>&- & p=$!; "
         "for i in $(seq 500); do [ -n \"$(find /proc/$p/fd -lname '*in.fifo' 2>/dev/null)\" ] "
         "&& break; sleep 0.02; done; exec 4>&-; wait $p; st=$?; }", 5,
         "input 'in.fifo' not wiped: it is not a regular file", {"piped.cip"}},
        {"a wipe on a file system mounted read-only",
         "\"$S\" decrypt --no-passwords --quiet --wipe-input -o /dev/shm/$$.txt cipher.txt; "
         "st=$?; cmp -s /dev/shm/$$.txt plain.txt || st=99; rm -f /dev/shm/$$.txt", 5,
         "input 'cipher.txt' not wiped: Read-only file system", {}, true},
        {"a wipe of a decryption that is no text (wrong passwords)",
         "\"$S\" decrypt --passwords-file pw.txt --quiet --wipe-input -o back.txt cipher.txt; st=$?", 5,
         "input 'cipher.txt' not wiped: the plaintext does not look like text", {"back.txt"}},
        {"a wipe of a decryption that is no text, its warning shown",
         "\"$S\" decrypt --passwords-file pw.txt --wipe-input -o back.txt cipher.txt; st=$?", 5,
         "--check-line", {"back.txt"}},
        {"a wipe of the keyfile",
         "\"$S\" encrypt --no-passwords --keyfile plain.txt --wipe-input -o k.cip plain.txt; st=$?", 3,
         "the input 'plain.txt' is the keyfile 'plain.txt'", {}},
        {"a wipe of the keyfile through a hard link",
         "ln plain.txt link.txt && \"$S\" encrypt --no-passwords --keyfile link.txt --wipe-input "
         "-o k.cip plain.txt; st=$?; rm -f link.txt", 3,
         "the input 'plain.txt' is the keyfile 'link.txt'", {}},
        {"a wipe of the ciphertext that is the decryption's keyfile",
         "\"$S\" decrypt --no-passwords --keyfile cipher.txt --wipe-input -o back.txt cipher.txt; st=$?", 3,
         "is the keyfile 'cipher.txt'", {}},
        {"a wipe of an added keytext file",
         "\"$S\" encrypt --no-passwords --add-keytext plain.txt --wipe-input -o k.cip plain.txt; st=$?", 3,
         "is the keytext file 'plain.txt'", {}},
        {"a wipe of the passwords file",
         "\"$S\" encrypt --passwords-file pw.txt --wipe-input -o p.cip pw.txt; st=$?", 3,
         "the input 'pw.txt' is the passwords file", {}},
        {"a wipe of the passwords descriptor's file",
         "\"$S\" encrypt --passwords-fd 3 --wipe-input -o p.cip pw.txt 3<pw.txt; st=$?", 3,
         "the passwords: wiping it would leave", {}},
        {"a wipe of the resident keytext file",
         "\"$S\" encrypt --no-passwords --wipe-input -o r.cip keytext.txt; st=$?", 3,
         "is the resident keytext file", {}},
        {"a wipe of the resident keytext file of the user's settings",
         "mkdir -p cfg/sorvek && cp keytext.txt cfg/sorvek/keytext && "
         "env -u SORVEK_KEYTEXT_FILE XDG_CONFIG_HOME=\"$PWD/cfg\" \"$S\" encrypt --no-passwords "
         "--wipe-input -o r.cip cfg/sorvek/keytext; st=$?; "
         "cmp -s cfg/sorvek/keytext keytext.txt || st=99", 3,
         "is the resident keytext file", {}},
        {"the passwords file as the output",
         "\"$S\" encrypt --passwords-file pw.txt -o pw.txt plain.txt; st=$?", 3,
         "the output 'pw.txt' is the passwords file 'pw.txt': it would be lost", {}},
        {"the passwords descriptor's file as the output",
         "\"$S\" encrypt --passwords-fd 3 -o pw.txt plain.txt 3<pw.txt; st=$?", 3,
         "it would be lost", {}},
        {"the output on a closed standard output",
         "\"$S\" encrypt --no-passwords plain.txt >&-; st=$?", 3,
         "the standard output is closed", {}},
    };
    // clang-format on
    testkit::SkippedRows skipped;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const JobDirectory job;
        const std::string dir = job.path();
        writeFile(dir + "/plain.txt", plaintext);
        writeFile(dir + "/pw.txt", "the passwords\n");
        ASSERT_EQ(sorvekInShell(dir, "\"$S\" encrypt --no-passwords -o cipher.txt plain.txt; st=$?")
                      .status,
                  0);
        const auto before = filesIn(dir);
        if (row.readOnly && ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            skipped.note(row.name, std::string("no mount here: ") + std::strerror(errno));
            continue;
        }
        if (row.readOnly) {
            ASSERT_EQ(
                ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                0)
                << std::strerror(errno);
        }
        const ShellRun run =
            sorvekInShell(dir, row.command, "TTY=" + testkit::quote(terminal.name));
        if (row.readOnly) ::umount2(dir.c_str(), MNT_DETACH);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        // Nothing was read: no plaintext reached the terminal.
        EXPECT_EQ(terminal.shown(), "");
        // Every file as it was, and only the outputs that were asked for
        // beside them.
        auto after = filesIn(dir);
        for (const std::string& made : row.madeFiles) {
            EXPECT_EQ(after.count(made), 1u) << made;
            after.erase(made);
        }
        EXPECT_EQ(after, before);
    }
    if (skipped.any()) GTEST_SKIP() << skipped;
}

TEST(SorvekCommandLineFaults, AnOutputNamingAnOpenDescriptorIsWrittenThroughItInPlace) {
    const std::string plaintext = letters(5000);
    struct Row {
        const char* name;
        std::string command;  // sets st; its output goes to out.cip
        std::string kept;     // what out.cip held before and keeps
    };
    // clang-format off
    const Row rows[] = {
        {"/dev/stdout", "\"$S\" encrypt --quiet --no-passwords -o /dev/stdout plain.txt >out.cip; st=$?", ""},
        {"/dev/stderr", "\"$S\" encrypt --quiet --no-passwords -o /dev/stderr plain.txt 2>out.cip; st=$?", ""},
        {"/proc/self/fd/N", "\"$S\" encrypt --quiet --no-passwords -o /proc/self/fd/4 plain.txt 4>out.cip; st=$?", ""},
        {"/dev/fd/N appending", "\"$S\" encrypt --quiet --no-passwords -o /dev/fd/3 plain.txt 3>>out.cip; st=$?", "prior\n"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const JobDirectory job;
        const std::string dir = job.path();
        writeFile(dir + "/plain.txt", plaintext);
        writeFile(dir + "/out.cip", "prior\n");
        struct stat before {};
        ASSERT_EQ(::stat((dir + "/out.cip").c_str(), &before), 0);
        const ShellRun run = sorvekInShell(dir, row.command);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The file the shell opened, written through its descriptor: never
        // replaced, nothing left beside it.
        struct stat after {};
        ASSERT_EQ(::stat((dir + "/out.cip").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        const std::string written = readFile(dir + "/out.cip");
        ASSERT_EQ(written.substr(0, row.kept.size()), row.kept);
        writeFile(dir + "/only.cip", written.substr(row.kept.size()));
        EXPECT_EQ(
            sorvekInShell(dir, "\"$S\" decrypt --quiet --no-passwords -o back.txt only.cip; st=$?")
                .status,
            0);
        EXPECT_EQ(readFile(dir + "/back.txt"), plaintext);
        EXPECT_EQ(filesIn(dir).size(), 5u);  // keytext, plain, out, only, back
    }
}

TEST(SorvekCommandLineFaults, ARunKilledOutrightLeavesNothingReadableAndTheNextRunTidiesUp) {
    const std::string plaintext = letters(300000);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing output" : "a new output");
        const JobDirectory job;
        const std::string dir = job.path();
        writeFile(dir + "/plain.txt", plaintext);
        if (existing) writeFile(dir + "/cipher.txt", "an older ciphertext");
        ::chmod((dir + "/plain.txt").c_str(), 0644);
        const std::vector<std::string> before = namesIn(dir);
        // What stands beside the name while the run writes, and its mode.
        std::vector<std::string> beside;
        mode_t mode = 0;
        const WatchedRun killed = runSorvek(
            encryptCommand(dir, "cipher.txt", ""),
            ReadWatch{systemPath(dir, "plain.txt"), 25472, [&](pid_t pid) {
                          for (const std::string& name : namesIn(dir))
                              if (std::find(before.begin(), before.end(), name) == before.end())
                                  beside.push_back(name);
                          for (const std::string& name : beside)
                              if (name.find(".part") != std::string::npos)
                                  mode = permissionsOf(dir + "/" + name);
                          ::kill(pid, SIGKILL);
                          return -1;
                      }});
        if (!killed.started) GTEST_SKIP() << killed.why;
        EXPECT_EQ(killed.result.status, 128 + SIGKILL);
        ASSERT_FALSE(beside.empty());
        // Readable by its user only while it is written.
        EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
        if (existing) {
            EXPECT_EQ(readFile(dir + "/cipher.txt"), "an older ciphertext");
        }

        // The next run on the name puts its output in place and leaves
        // nothing of the killed one.
        const WatchedRun next = runSorvek(encryptCommand(dir, "cipher.txt", ""));
        EXPECT_EQ(next.result.status, 0) << next.result.err;
        std::vector<std::string> after = before;
        if (!existing) after.push_back("cipher.txt");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(namesIn(dir), after);
        EXPECT_EQ(readFile(dir + "/cipher.txt").size(), plaintext.size());
    }
}

TEST(SorvekCommandLineFaults, WhatAnotherUserPutsBesideTheNameNeitherBlocksNorRedirectsARun) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t otherUser = 65534;
    enum class Planted { file, link, folder };
    const struct {
        const char* name;
        Planted what;
    } rows[] = {
        {"a file, locked by a process of theirs", Planted::file},
        {"a symbolic link to a file of the run's user", Planted::link},
        {"a folder", Planted::folder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A folder every user may add to, as /tmp.
        const JobDirectory job;
        const std::string dir = job.path();
        ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
        const std::string plaintext = letters(20000);
        writeFile(dir + "/plain.txt", plaintext);
        const std::string victim = dir + "/victim.txt";
        writeFile(victim, "the user's own file");
        // Where the run's lock stood, and a hidden file of the name.
        const std::vector<std::string> spots = {dir + "/.out.cip.sorvek-lock",
                                                dir + "/.out.cip.abcd1234.part"};

        // The other user plants them and holds the files locked while the
        // run goes on.
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t planter = ::fork();
        ASSERT_GE(planter, 0);
        if (planter == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0) ::_exit(1);
            for (const std::string& spot : spots) {
                if (row.what == Planted::file) {
                    const int fd = ::open(spot.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
                    struct flock lock {};
                    lock.l_type = F_WRLCK;
                    if (fd < 0 || ::write(fd, "theirs", 6) != 6 || ::flock(fd, LOCK_EX) != 0 ||
                        ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
                        ::_exit(2);
                } else if (row.what == Planted::link) {
                    if (::symlink(victim.c_str(), spot.c_str()) != 0) ::_exit(2);
                } else if (::mkdir(spot.c_str(), 0755) != 0) {
                    ::_exit(2);
                }
            }
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1) ::_exit(3);
            ssize_t n;
            do n = ::read(done[0], &c, 1);
            while (n < 0 && errno == EINTR);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        char c = 0;
        const bool planted = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (!planted) {
            ::close(done[1]);
            int status = 0;
            ::waitpid(planter, &status, 0);
            GTEST_SKIP() << "the other user cannot plant anything in " << dir << " (status "
                         << WEXITSTATUS(status) << ")";
        }
        std::vector<struct stat> before(spots.size());
        for (std::size_t i = 0; i < spots.size(); ++i)
            ASSERT_EQ(::lstat(spots[i].c_str(), &before[i]), 0);

        const WatchedRun run = runSorvek(encryptCommand(dir, "out.cip", ""));
        ::close(done[1]);
        int status = 0;
        ::waitpid(planter, &status, 0);

        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(readFile(dir + "/out.cip").size(), plaintext.size());
        // Everything they planted as it was.
        for (std::size_t i = 0; i < spots.size(); ++i) {
            SCOPED_TRACE(spots[i]);
            struct stat now {};
            ASSERT_EQ(::lstat(spots[i].c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, before[i].st_ino);
            EXPECT_EQ(now.st_uid, otherUser);
            EXPECT_EQ(now.st_mode, before[i].st_mode);
            if (row.what == Planted::file) {
                EXPECT_EQ(readFile(spots[i]), "theirs");
            }
        }
        EXPECT_EQ(readFile(victim), "the user's own file");
        EXPECT_EQ(readFile(dir + "/plain.txt"), plaintext);
    }

    // A link of theirs as the output's name would send the ciphertext over
    // a file of the user's: refused, with what is in the way named.
    const JobDirectory job;
    const std::string dir = job.path();
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    writeFile(dir + "/plain.txt", letters(2000));
    writeFile(dir + "/victim.txt", "the user's own file");
    ASSERT_EQ(::symlink((dir + "/victim.txt").c_str(), (dir + "/out.cip").c_str()), 0);
    ASSERT_EQ(::lchown((dir + "/out.cip").c_str(), otherUser, otherUser), 0);
    const WatchedRun run = runSorvek(encryptCommand(dir, "out.cip", ""));
    EXPECT_EQ(run.result.status, 3);
    EXPECT_NE(run.result.err.find("a symbolic link of another user"), std::string::npos)
        << run.result.err;
    EXPECT_EQ(readFile(dir + "/victim.txt"), "the user's own file");
    EXPECT_TRUE(fsys::is_symlink(dir + "/out.cip"));
}
