/*
 * Lets a process with root's rights act as an ordinary user, always in a child, because the ids
 * cannot be taken back once given up. becomeUser() makes the callback that changes them,
 * canExecute() runs it in a child of its own to try a path, and ProgramCopy uses that to check the
 * copy it has made. The copy's constructor stops at its first failure and keeps the reason as
 * text.
 */
#include "testkit/other_user.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "testkit/process.hpp"

namespace testkit {

namespace fsys = std::filesystem;

std::function<void()> becomeUser(OtherUser user) {
    return [user] {
        // The group first: without root no more can be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(126);
    };
}

bool canExecute(const std::string& path, OtherUser user) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // setuid called by root changes the real id too, and access goes by the real id, so the
        // answer holds for the new user.
        becomeUser(user)();
        ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child that could not change its ids ended with 126 and so counts as a no.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramCopy::ProgramCopy(const std::string& program, OtherUser user) {
    std::error_code error;
    try {
        // When this throws, folder_ stays empty and the destructor has nothing to remove.
        folder_ = makeTempDir();
    } catch (const std::exception& e) {
        why_ = std::string("no temporary folder for a copy of the program: ") + e.what();
        return;
    }
    path_ = folder_ + "/" + fsys::path(program).filename().string();
    if (!fsys::copy_file(program, path_, error)) {
        why_ = "the program cannot be copied to " + folder_ + ": " + error.message();
        return;
    }
    // mkdtemp makes the folder with mode 0700, which would keep the other user out however open
    // the copy itself is.
    if (::chmod(folder_.c_str(), 0755) != 0 || ::chmod(path_.c_str(), 0755) != 0) {
        why_ = std::string("the copy's permissions cannot be set: ") + std::strerror(errno);
        return;
    }
    // The modes alone do not settle it: a folder further up may still be closed to the user.
    if (!canExecute(path_, user))
        why_ = "user " + std::to_string(user.uid) + " cannot execute a program in " + folder_ +
               " (nor reach the build tree)";
}

ProgramCopy::~ProgramCopy() {
    std::error_code ignored;
    if (!folder_.empty()) fsys::remove_all(folder_, ignored);
}

}  // namespace testkit
