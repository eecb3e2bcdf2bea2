// File names of numberer on Linux: full names are absolute paths, "." and
// ".." resolved textually against the current directory, letters kept as
// typed, at most 255 characters. Opening finds a file whatever the case of
// its letters, and two names may reach one file.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace numberer {

inline constexpr std::size_t maxFileNameLength = 255;

struct ExpandedName {
    std::string fullName;
    bool valid = false;  // the last part of the full name is not empty
    bool cut = false;    // the full name was longer than a name may be
};

// The full name of a name typed by the user, against the current directory.
ExpandedName ExpandFileName(std::string_view name);
// The same against a given absolute directory.
ExpandedName ExpandFileName(std::string_view name, std::string_view currentDirectory);

// True when the name is valid, its full name whole, and names a regular file
// that can be opened for reading; the file is closed again at once. A device or a pipe is no
// such file: a pass could read it for ever, and the second pass would not
// read what the first one did.
bool FileExists(std::string_view name);

// The current directory of the process.
std::string CurrentDirectory();

// Opens, for reading and without waiting, the regular file that a valid
// name whose full name was not cut reaches (as FileExists tests it) from the given current
// directory; -1 when there is none. path is then PathOf the name, info the file's status.
int OpenRegularFile(std::string_view name, std::string_view currentDirectory, std::string& path,
                    struct stat& info);

// The last part of a full name: the file's name and extension.
std::string FileNamePart(std::string_view fullName);

// The path a name reaches: its full name, matched whatever the case of its
// letters.
std::string PathOf(std::string_view name);

// True when the two names reach the same file: equal paths, or the same
// device and inode when both exist.
bool SameFile(std::string_view a, std::string_view b);
// What SameFile compares of a name, found once for many comparisons: the
// path it reaches and, when that exists, its device and inode.
struct FileIdentity {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
FileIdentity IdentityOf(std::string_view name);
// SameFile of a name of that identity and a file that is open: its path
// (PathOf its name) and its status.
bool SameFile(const FileIdentity& identity, std::string_view openedPath, const struct stat& opened);

}  // namespace numberer
