// What the back ends throw to end the program or refuse to start. Below the
// back ends and Machine, so that neither back end needs the header that
// picks them.
#pragma once
#include <stdexcept>
#include <string>

namespace pc {

// Thrown to end the program with an exit status; main catches it. Not an
// error of either program, so no error trap may swallow it.
struct ProgramExit {
    int status = 0;
    std::string message;  // printed on standard error when not empty
};

// A start-up problem of the platform (a bad PCIO_* variable, no terminal).
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace pc
