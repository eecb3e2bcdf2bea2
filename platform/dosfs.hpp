// The DOS-style rules for file names and the file system on Linux.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc::fs {

// The path to use for a name typed by the user: the name itself when it
// exists (exact match first), else the entry of its directory whose name
// matches whatever the case of its letters, else the name unchanged (so a new
// file keeps the case as typed). Only the last part is matched loosely;
// directories before it are matched the same way.
std::string resolveName(const std::string& name);

struct DirEntry {
    std::string name;
    bool directory = false;
};

// The entries of a directory, in the order the file system returns them;
// hidden names (starting with ".") and "." / ".." left out. Empty when it
// cannot be read.
std::vector<DirEntry> listDirectory(const std::string& dir = ".");

// Free bytes of the file system holding dir (statvfs), or nothing.
std::optional<std::uint64_t> freeSpace(const std::string& dir = ".");

// The DOS conditions of the error tables.
enum class Condition {
    fileNotFound, pathNotFound, tooManyOpenFiles, accessDenied, outOfMemory,
    invalidDrive, notSameDevice, writeProtected, driveNotReady, mediaError,
    outOfPaper, generalFailure, invalidHandle, diskFull
};

// The DOS condition for an errno value.
Condition conditionFromErrno(int err);

}  // namespace pc::fs
