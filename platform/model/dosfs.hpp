// The DOS-style rules for file names and the file system on Linux.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/charset.hpp"

namespace pc::fs {

// The path to use for a name typed by the user: the name itself when it
// exists (exact match first), else the entry of its directory whose name
// matches whatever the case of its letters, else the name unchanged (so a new
// file keeps the case as typed). Only the last part is matched loosely;
// directories before it are matched the same way.
std::string resolveName(const std::string& name);

// From now on every name is the name given, as a Linux tool takes the names
// of its command line: resolveName and resolveTypedName give it unchanged,
// matched in no other case and in no other character set.
void takeNamesAsGiven();
// Whether takeNamesAsGiven was called: then two names that differ only in
// the case of their letters are two files.
bool namesTakenAsGiven();

struct DirEntry {
    std::string name;
    bool directory = false;
};

// The entries of a directory sorted by name as `ls` sorts them (the
// collation of the user's locale, byte order where it has none); hidden
// names (starting with ".") and "." / ".." left out. Empty when it cannot be
// read.
std::vector<DirEntry> listDirectory(const std::string& dir = ".");

// Names between the PC's code page 437 and the character set of the user's
// locale (the terminal's, see model/charset.hpp). Bytes 0 to 127 are the
// same in both.
//
// A name as the program holds it (code page 437 bytes, as typed) in the
// locale's set; nothing when a character of it has no place there.
std::optional<std::string> nameFromCodePage(const std::string& name, Charset charset);
std::optional<std::string> nameFromCodePage(const std::string& name);
// A name on disk in code page 437, for the listing: a character the code
// page lacks becomes the stand-in "?"; a byte that is no character of the
// set stays as it is.
std::string nameToCodePage(const std::string& name, Charset charset);
std::string nameToCodePage(const std::string& name);
inline constexpr char nameStandIn = '?';

// The path of a name typed in code page 437: its name in the locale's set
// through resolveName; where that reaches nothing, the bytes as typed when
// they reach a file (a name made by a program that wrote code page bytes).
// Nothing when the name cannot be written in the locale's set and reaches
// no file as typed.
std::optional<std::string> resolveTypedName(const std::string& name);

// Free bytes of the file system holding dir (statvfs), or nothing.
std::optional<std::uint64_t> freeSpace(const std::string& dir = ".");

// The DOS conditions of the error tables.
enum class Condition {
    fileNotFound,
    pathNotFound,
    tooManyOpenFiles,
    accessDenied,
    outOfMemory,
    invalidDrive,
    notSameDevice,
    writeProtected,
    driveNotReady,
    mediaError,
    outOfPaper,
    generalFailure,
    invalidHandle,
    diskFull
};

// The DOS condition for an errno value.
Condition conditionFromErrno(int err);

}  // namespace pc::fs
