// Runs a built program as a child process with the script back end.
#pragma once
#include <map>
#include <string>

namespace testing_support {

struct RunOptions {
    std::string keys;                       // the key script (PCIO_KEYS)
    std::string directory;                  // working directory; empty: a new temporary one
    std::map<std::string, std::string> env; // further variables (PCIO_CLOCK, ...)
    bool snapshots = true;                  // collect PCIO_SCREEN
    int timeoutSeconds = 0;                 // kill the program after this long; 0: wait
};

struct RunResult {
    int status = -1;          // exit status, or 128 + signal
    bool timedOut = false;    // killed after RunOptions::timeoutSeconds
    std::string out, err;     // standard output and error
    std::string screens;      // the PCIO_SCREEN file
    std::string directory;    // where it ran
};

RunResult runProgram(const std::string& program, const RunOptions& options);

// A new empty directory under the system's temporary directory.
std::string makeTempDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The last snapshot of a PCIO_SCREEN text, header line included.
std::string lastScreen(const std::string& screens);

}  // namespace testing_support
