// sorvek's command line run in a directory of its own, and on a new
// pseudo-terminal, for the tests of its guards and of the passwords typed at
// a terminal.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace sorvek_command {

// A directory with a resident keytext of its own, removed at the end.
struct JobDir {
    JobDir() : path(testkit::makeTempDir()) { testkit::writeFile(path + "/keytext.txt", resident); }
    ~JobDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    JobDir(const JobDir&) = delete;
    JobDir& operator=(const JobDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string read(const std::string& name) const { return testkit::readFile(file(name)); }
    void write(const std::string& name, const std::string& bytes) const {
        testkit::writeFile(file(name), bytes);
    }
    bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }

    static inline const std::string resident =
        "A resident keytext for the command line's tests, and nothing more than that.";
    std::string path;
};

// The program with these arguments in `dir`, no terminal, standard input
// from /dev/null.
inline testkit::RunResult command(const JobDir& dir, std::vector<std::string> arguments,
                                  const char* program = SORVEK_PROGRAM) {
    testkit::RunOptions o;
    o.directory = dir.path;
    o.env["SORVEK_KEYTEXT_FILE"] = dir.file("keytext.txt");
    o.env.erase("TERM");
    o.arguments = std::move(arguments);
    o.asCommand = true;
    o.timeoutSeconds = 60;
    return testkit::runProcess(program, o);
}

// A shell command in `dir` with the keytext set; its standard output.
inline std::string shellIn(const JobDir& dir, const std::string& text) {
    return testkit::shell("cd " + testkit::quote(dir.path) +
                          " && unset TERM && export SORVEK_KEYTEXT_FILE=" +
                          testkit::quote(dir.file("keytext.txt")) + " && " + text);
}

// Which standard streams are the terminal; the others are /dev/null (input
// and output) and the file "err" (error).
struct Streams {
    bool input = false, output = false, error = false;
};

// sorvek (or `program`) on a new pseudo-terminal, its controlling terminal.
class TerminalRun {
public:
    TerminalRun(const JobDir& dir, const std::vector<std::string>& arguments, Streams streams,
                std::map<std::string, std::string> env = {}, const char* program = SORVEK_PROGRAM)
        : TerminalRun(dir, [&] {
              const int null = ::open("/dev/null", O_RDWR);
              if (!streams.input) ::dup2(null, 0);
              if (!streams.output) ::dup2(null, 1);
              if (!streams.error) {
                  const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                  ::dup2(err, 2);
              }
              ::setenv("SORVEK_KEYTEXT_FILE", "keytext.txt", 1);
              ::setenv("TERM", "xterm", 1);
              for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
              execProgram(program, arguments);
          }) {}
    // `child` in a new process in `dir`, on a new pseudo-terminal that is its
    // controlling terminal; it does not return.
    TerminalRun(const JobDir& dir, const std::function<void()>& child) {
        struct winsize size = {25, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ != 0) return;
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        child();
        ::_exit(127);
    }
    // In a child: `program` with `arguments`.
    static void execProgram(const char* program, const std::vector<std::string>& arguments) {
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ~TerminalRun() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    // What the terminal has shown so far.
    const std::string& shown() const { return shown_; }

    // Reads what the terminal shows until `text` has come after `from` (or
    // 10 seconds).
    bool waitFor(const std::string& text, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!readSome(100)) return false;
        }
        return true;
    }
    void type(const std::string& keys) {
        if (::write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) ::perror("type");
    }
    bool echoing() const {
        struct termios t {};
        return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    // Waits for the end (10 seconds at most), reading what is left; the wait
    // status.
    int wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = -1;
        while (!ended_) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ended_ = true;
                return -1;
            }
            readSome(20);
        }
        while (readSome(50)) {}
        return status;
    }

private:
    // False at the terminal's end (no one has it open).
    bool readSome(int milliseconds) {
        struct pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, milliseconds) <= 0) return !ended_;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EIO) {
            // No one has the terminal open (yet, or any more).
            if (ended_) return false;
            ::usleep(10000);
            return true;
        }
        if (n <= 0) return false;
        shown_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string shown_;
};

}  // namespace sorvek_command
