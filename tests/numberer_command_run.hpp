// Runs the built numberer with arguments, as a script would: no terminal, no
// key script, standard input from /dev/null (or a file). Used by the command-line tests.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace numberer_testing {

// A directory for one test, removed with it; its path as the system
// resolves it (the form the program's messages show).
struct Directory {
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // The names in it, hidden ones included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.insert(entry.path().filename().string());
        return names;
    }
    testkit::TempDir made;
    std::string path = std::filesystem::canonical(made.path()).string();
};

struct CommandOptions {
    std::string directory;                 // where it runs
    rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};

using CommandResult = testkit::RunResult;

inline testkit::RunOptions AsRunOptions(const std::vector<std::string>& arguments,
                                        const CommandOptions& options) {
    testkit::RunOptions run;
    run.directory = options.directory;
    run.fileSizeLimit = options.fileSizeLimit;
    run.arguments = arguments;
    run.asCommand = true;
    return run;
}

// Starts the program; its output and errors go to files in the directory.
inline pid_t StartCommand(const std::vector<std::string>& arguments,
                          const CommandOptions& options) {
    testkit::RunOptions run = AsRunOptions(arguments, options);
    return testkit::startProcess(NUMBERER_PROGRAM, run);
}

inline CommandResult FinishCommand(pid_t pid, const CommandOptions& options) {
    return testkit::finishProcess(pid, AsRunOptions({}, options));
}

inline CommandResult RunCommand(const std::vector<std::string>& arguments,
                                const CommandOptions& options) {
    return testkit::runProcess(NUMBERER_PROGRAM, AsRunOptions(arguments, options));
}

// The same with a file (a path) read as standard input; empty: /dev/null.
inline CommandResult RunCommand(const std::vector<std::string>& arguments,
                                const CommandOptions& options, const std::string& standardInput) {
    testkit::RunOptions run = AsRunOptions(arguments, options);
    if (!standardInput.empty())
        run.beforeStart = [standardInput] {
            const int in = ::open(standardInput.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0) ::_exit(126);
        };
    return testkit::runProcess(NUMBERER_PROGRAM, run);
}

}  // namespace numberer_testing
