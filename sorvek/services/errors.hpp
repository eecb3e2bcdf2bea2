// Numbered run-time errors: every service reports a failure by raising one.
#pragma once
#include <string>
#include <cstdint>
#include <exception>

namespace sorvek {

namespace err {
inline constexpr int returnWithoutCall = 3, illegalFunctionCall = 5, overflow = 6, outOfMemory = 7,
                     divisionByZero = 11, outOfStringSpace = 14, stringTooLong = 15, noResume = 19,
                     resumeWithoutError = 20, outOfPaper = 27, needCiphertext = 49,
                     internalError = 51, badFileNumber = 52, fileNotFound = 53, badFileMode = 54,
                     fileAlreadyOpen = 55, deviceIoError = 57, fileAlreadyExists = 58,
                     diskFull = 61, inputPastEnd = 62, badFileName = 64, tooManyFiles = 67,
                     deviceUnavailable = 68, permissionDenied = 70, diskNotReady = 71,
                     diskMediaError = 72, renameAcrossDisks = 74, pathFileAccessError = 75,
                     pathNotFound = 76, outOfStackSpace = 201, memoryBookkeeping = 242;
// Numbers from here on are fatal: no trap ever takes them.
inline constexpr int firstFatal = 241;
}  // namespace err

// A raised run-time error. The service that raises it has left its own state
// as it was before the call.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(int number, int cause = 0)
        : number_(static_cast<std::int16_t>(number)), cause_(cause) {}
    std::int16_t number() const { return number_; }
    // The errno the system gave, when a system call failed; else 0.
    int cause() const { return cause_; }
    bool fatal() const { return number_ >= err::firstFatal; }
    const char* what() const noexcept override { return "sorvek run-time error"; }

private:
    std::int16_t number_;
    int cause_;
};

// The cause of a run-time error of a file operation as the system words it
// (strerror of the errno it stands for), for messages in Linux terms;
// "error N" for a number of no such cause. The errno that caused it, when
// known, is worded instead: several of them have one number.
std::string systemWords(int number, int cause = 0);

// Out of line and cold: the checks that call it sit in the hot loops, and
// the throw is what they never do there.
[[noreturn, gnu::cold]] void raiseError(int number);

}  // namespace sorvek
