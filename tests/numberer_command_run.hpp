// Runs the built numberer with arguments, as a script would: no terminal, no
// key script, standard input from /dev/null (or a file). Used by the command-line tests.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace numberer_testing {

struct CommandOptions {
    std::string directory;                 // where it runs
    rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};

struct CommandResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Starts the program; its output and errors go to files in the directory.
// standardInput: a file read as standard input; empty: /dev/null.
inline pid_t StartCommand(const std::vector<std::string>& arguments,
                          const CommandOptions& options, const std::string& standardInput = {}) {
    const std::string out = options.directory + "/.stdout", err = options.directory + "/.stderr";
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::chdir(options.directory.c_str()) != 0)
            ::_exit(126);
        const int in =
            ::open(standardInput.empty() ? "/dev/null" : standardInput.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setsid();  // no controlling terminal
        ::unsetenv("PCIO_KEYS");
        ::unsetenv("PCIO_SCREEN");
        if (options.fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { options.fileSizeLimit, options.fileSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(NUMBERER_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(NUMBERER_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

inline CommandResult FinishCommand(pid_t pid, const CommandOptions& options) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    CommandResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = testing_support::readFile(options.directory + "/.stdout");
    result.err = testing_support::readFile(options.directory + "/.stderr");
    ::unlink((options.directory + "/.stdout").c_str());
    ::unlink((options.directory + "/.stderr").c_str());
    return result;
}

inline CommandResult RunCommand(const std::vector<std::string>& arguments,
                                const CommandOptions& options,
                                const std::string& standardInput = {}) {
    return FinishCommand(StartCommand(arguments, options, standardInput), options);
}

}  // namespace numberer_testing
