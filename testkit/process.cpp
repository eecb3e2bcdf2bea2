/*
 * Runs shell commands and built programs and collects what they leave behind. startProcess() forks
 * a child whose output goes to dot files in its working directory, finishProcess() waits for it
 * and reads those files back, and runProcess() joins the two and provides a temporary directory
 * when none is given. Called separately, the two halves need the same options object, since the
 * first may fill in the directory that the second reads from. copiesInMemory() looks into a
 * process that is still running.
 */
#include "testkit/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "testkit/files.hpp"

namespace testkit {

namespace {

std::string in(const RunOptions& options, const char* name) {
    return options.directory + "/" + name;
}

}  // namespace

// Only standard output is caught. A command that could not be started gives "", just like one that
// printed nothing, and the exit status is dropped.
std::string shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string quote(const std::string& text) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The folder belongs to the caller, who has to remove it.
std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pcport-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

pid_t startProcess(const std::string& program, RunOptions& options) {
    // Stored in the caller's options, which is why they are not const: finishProcess() finds the
    // output files through this field.
    if (options.directory.empty()) options.directory = makeTempDir();
    const std::string keys = options.keysFile.empty() ? in(options, ".keys") : options.keysFile;
    // An old screens file is removed before the fork, so a second run in the same directory cannot
    // give back the screens of the first.
    const std::string screens = in(options, ".screens");
    // The child opens these after its chdir, so the directory has to be an absolute path for
    // parent and child to mean the same files.
    const std::string out = in(options, ".stdout"), err = in(options, ".stderr");
    if (!options.asCommand && options.keysFile.empty()) writeFile(keys, options.keys);
    ::unlink(screens.c_str());

    // The pointers borrow the strings of the program and the options, which live past the fork.
    // execv takes them as non-const but does not change them, and it needs the null at the end.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child leaves by _exit, since a plain exit would run the parent's exit handlers and
        // flush its copied buffers a second time.
        if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
        // A program that reads its standard input meets the end at once instead of waiting.
        const int i = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setsid();  // no controlling terminal
        ::unsetenv("PCIO_KEYS");
        ::unsetenv("PCIO_SCREEN");
        // Both variables were cleared just before, so a run as a command does not inherit them
        // from the test's own environment.
        if (!options.asCommand) {
            ::setenv("PCIO_KEYS", keys.c_str(), 1);
            if (options.snapshots) ::setenv("PCIO_SCREEN", screens.c_str(), 1);
        }
        // By default SIGXFSZ would kill the program at the limit. Ignored, which lasts across
        // execv, it lets the write fail with an error that the program can handle. The limit also
        // holds for the files that catch its output.
        if (options.fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { options.fileSizeLimit, options.fileSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Set after the variables above, so a test's own value wins over them.
        for (const auto& [k, v] : options.env) ::setenv(k.c_str(), v.c_str(), 1);
        // This comes last because a callback that gives up root's rights could otherwise keep the
        // child from opening its output files.
        if (options.beforeStart) options.beforeStart();
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

RunResult finishProcess(pid_t pid, const RunOptions& options) {
    // The wall time and the timeout then count from this call, not from the start of the process.
    return finishProcess(pid, options, std::chrono::steady_clock::now());
}

RunResult finishProcess(pid_t pid, const RunOptions& options,
                        std::chrono::steady_clock::time_point start) {
    RunResult result;
    result.directory = options.directory;
    int status = 0;
    struct rusage usage {};
    if (options.wait) {
        // The function has to give a raw wait status, as it is decoded below like one from wait4.
        // The timeout is not applied on this path, and the processor time stays 0 because usage is
        // never filled.
        status = options.wait(pid);
    } else if (options.timeoutSeconds > 0) {
        const auto deadline = start + std::chrono::seconds(options.timeoutSeconds);
        // With WNOHANG wait4 gives 0 while the child still runs, so the loop looks again about
        // every 5 milliseconds. After the kill a blocking wait collects the child, which would
        // otherwise remain as a zombie.
        while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                result.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        ::wait4(pid, &status, 0, &usage);
    }
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // This follows the shell's convention: exit code 3 gives 3, and an end by SIGKILL, signal 9,
    // gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::string out = in(options, ".stdout"), err = in(options, ".stderr");
    result.out = readFile(out);
    result.err = readFile(err);
    // A command's directory is left without the two capture files. Otherwise they stay there for
    // the caller to look at.
    if (options.asCommand) {
        ::unlink(out.c_str());
        ::unlink(err.c_str());
    } else {
        result.screens = readFile(in(options, ".screens"));
    }
    return result;
}

RunResult runProcess(const std::string& program, RunOptions options) {
    // The result shares ownership of the folder, so its files last as long as some copy of the
    // result does. The pointer stays null when the caller named a directory.
    std::shared_ptr<const TempDir> own;
    if (options.directory.empty()) {
        own = std::make_shared<const TempDir>();
        options.directory = own->path();
    }
    // Taken before the fork, so the wall time includes starting the program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = startProcess(program, options);
    RunResult result = finishProcess(pid, options, start);
    result.ownDirectory = own;
    return result;
}

// How often `text` stands in the writable memory of process `pid`;
// nothing when that memory cannot be read.
std::optional<int> copiesInMemory(pid_t pid, const std::string& text) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream maps(proc + "/maps");
    const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (!maps || mem < 0) return std::nullopt;
    int found = 0;
    // Tells a process without any copy, which gives 0, from one whose memory could not be read at
    // all.
    bool read = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        // Room for four permission characters and the terminator. In "rw-p" the second is the
        // write flag tested below.
        char perms[5] = {};
        // Not the reserved expanses of a sanitizer's shadow: nothing of the
        // program's own is kept there.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3 || perms[1] != 'w' ||
            to - from > (1ul << 32))
            continue;
        // In pieces that overlap by the text's length.
        constexpr unsigned long piece = 1ul << 20;
        // The extra bytes catch a copy that straddles two pieces. With a text of 8 bytes, one
        // starting at offset 1048574 runs past the piece of 1048576 bytes but lies whole within
        // the 1048584 read.
        std::string bytes(piece + text.size(), '\0');
        for (unsigned long at = from; at < to; at += piece) {
            // Near the end of the range the read is cut to what is left of it.
            const std::size_t want =
                static_cast<std::size_t>(std::min(to - at, piece + text.size()));
            const ssize_t n = ::pread(mem, bytes.data(), want, static_cast<off_t>(at));
            // A failed read gives up the rest of this range only; the following ranges are still
            // searched.
            if (n <= 0) break;
            read = true;
            // A copy that starts in the overlap is counted with the next piece.
            const std::string_view got(bytes.data(), static_cast<std::size_t>(n));
            const std::size_t starts = std::min<std::size_t>(got.size(), piece);
            // The search goes on one byte further each time, so overlapping copies count
            // separately: "aa" stands twice in "aaa".
            for (std::size_t k = got.find(text); k != std::string_view::npos && k < starts;
                 k = got.find(text, k + 1))
                ++found;
        }
    }
    ::close(mem);
    if (!read) return std::nullopt;
    return found;
}

}  // namespace testkit
