// Runs a built program as a child process with the script back end, and
// reads back the screens it left (see screen_matchers.hpp for the checks).
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/screen_matchers.hpp"

namespace testing_support {

struct RunOptions {
    std::string keys;                       // the key script (PCIO_KEYS)
    std::vector<std::string> arguments;     // the program's arguments
    std::string directory;                  // working directory; empty: a new temporary one
    std::map<std::string, std::string> env; // further variables (PCIO_CLOCK, ...)
    bool snapshots = true;                  // collect PCIO_SCREEN
    // Runs in the child just before the program starts (to watch its
    // calls, say).
    std::function<void()> beforeStart = nullptr;
    // Waits for the program in place of waitpid; gives its wait status.
    std::function<int(pid_t)> wait = nullptr;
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

// The program the whole-program tests run: the one built here, or another
// build named by the variable (to run a fault table against an older build).
const char* programUnderTest(const char* variable, const char* built);
#ifdef SORVEK_BUILT_PROGRAM
#define SORVEK_PROGRAM (::testing_support::programUnderTest("PORT_TEST_SORVEK", SORVEK_BUILT_PROGRAM))
#endif
#ifdef NUMBERER_BUILT_PROGRAM
#define NUMBERER_PROGRAM (::testing_support::programUnderTest("PORT_TEST_NUMBERER", NUMBERER_BUILT_PROGRAM))
#endif

// Runs a command through the shell and returns its standard output.
std::string shell(const std::string& command);
// A word for the shell: the text in single quotes.
std::string quote(const std::string& text);

// A new empty directory under the system's temporary directory.
std::string makeTempDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The snapshots of a PCIO_SCREEN text, in order (the first is number 1, as
// its pixel image is).
std::vector<Screen> snapshots(const std::string& screens);
// The last of them; an empty screen when there is none.
Screen lastScreen(const std::string& screens);

}  // namespace testing_support
