// Runs a built program as a child process in a session of its own, without
// a terminal, standard input /dev/null: with a key script on the script
// back end (the screens it left are read back), or as a script or a
// makefile runs a command (no key script).
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testkit/temp_dir.hpp"

namespace testkit {

struct RunOptions {
    std::string keys;       // the key script (PCIO_KEYS), written to .keys
    std::string directory;  // working directory; empty: a new temporary one (runProcess)
    std::map<std::string, std::string> env;  // further variables (PCIO_CLOCK, ...)
    bool snapshots = true;                   // collect PCIO_SCREEN
    // Runs in the child just before the program starts (to watch its
    // calls, say).
    std::function<void()> beforeStart = nullptr;
    // Waits for the program in place of waitpid; gives its wait status.
    std::function<int(pid_t)> wait = nullptr;
    int timeoutSeconds = 0;                // kill the program after this long; 0: wait
    std::vector<std::string> arguments{};  // after the program's name
    // As a script or a makefile runs it: no PCIO_KEYS nor PCIO_SCREEN, and
    // the files of its output removed once read.
    bool asCommand = false;
    // An existing key script in the directory in place of `keys` (a
    // relative name, as a prepared benchmark gives it).
    std::string keysFile{};
    rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};

struct RunResult {
    int status = -1;        // exit status, or 128 + signal
    bool timedOut = false;  // killed after RunOptions::timeoutSeconds
    std::string out, err;   // standard output and error
    std::string screens;    // the PCIO_SCREEN file
    std::string directory;  // where it ran
    // The temporary directory made for the run, removed with the last copy
    // of the result.
    std::shared_ptr<const TempDir> ownDirectory;
    double wallSeconds = 0, cpuSeconds = 0;  // from the start to the end; its CPU time
};

// Starts the program; finishProcess waits for it and collects what it left.
pid_t startProcess(const std::string& program, RunOptions& options);
RunResult finishProcess(pid_t pid, const RunOptions& options);
// The same, its wall time counted from `start`.
RunResult finishProcess(pid_t pid, const RunOptions& options,
                        std::chrono::steady_clock::time_point start);
RunResult runProcess(const std::string& program, RunOptions options);

// Runs a command through the shell and returns its standard output.
std::string shell(const std::string& command);
// A word for the shell: the text in single quotes.
std::string quote(const std::string& text);
// A new empty directory under the system's temporary directory, left for
// the caller (TempDir removes its own).
std::string makeTempDir();

// How often `text` stands in the writable memory of process `pid` (not in
// a sanitizer's reserved expanses); nothing when that memory cannot be read.
std::optional<int> copiesInMemory(pid_t pid, const std::string& text);

}  // namespace testkit
