// Runs of a built program as another user, so that permissions mean for it
// what they mean for a user (root passes them all). That user may not reach
// the build tree (a clone in a folder of mode 0700): ProgramCopy puts a copy
// of the program where it can.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace testkit {

// The user and group nobody of the tests' runs as another user.
struct OtherUser {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

// For RunOptions::beforeStart: the child takes the user's ids, or ends
// with status 126.
std::function<void()> becomeUser(OtherUser user = {});

// Whether the user can execute `path` (asked by a child process of that
// user). Only root can ask.
bool canExecute(const std::string& path, OtherUser user = {});

// A copy of `program` in a new folder under the system's temporary folder
// that the user can reach and execute, removed at the end of its scope.
// Where it cannot be made so, ready() is false and why() tells why (a test
// then ends skipped with that reason).
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& program, OtherUser user = {});
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool ready() const { return why_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& why() const { return why_; }

private:
    std::string folder_, path_, why_;
};

}  // namespace testkit
