#include "platform/dosfs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

namespace pc::fs {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The entry of dir whose name equals part but for the case of its letters;
// the smallest such name when there are several, so the choice never depends
// on the order of the directory.
std::optional<std::string> looseMatch(const std::string& dir, const std::string& part) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (sameIgnoringCase(n, part) && (!best || n < *best)) best = std::move(n);
    }
    ::closedir(d);
    return best;
}

}  // namespace

std::string resolveName(const std::string& name) {
    if (name.empty() || exists(name)) return name;
    // Walk the parts; a part that does not exist as typed is looked up in its
    // directory whatever its case. The first part found in no way ends the
    // walk: the rest cannot exist, so it stays as typed.
    std::string result;
    std::size_t pos = 0;
    while (pos < name.size()) {
        std::size_t slash = name.find('/', pos);
        std::size_t end = slash == std::string::npos ? name.size() : slash;
        std::string part = name.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != "..") {
            std::string dir = result;
            std::string typed = dir + part;
            if (!exists(typed)) {
                auto match = looseMatch(dir, part);
                if (!match) return result + name.substr(pos);
                part = *match;
            }
        }
        result += part;
        if (slash == std::string::npos) break;
        result += '/';
        pos = slash + 1;
    }
    return result;
}

std::vector<DirEntry> listDirectory(const std::string& dir) {
    std::vector<DirEntry> entries;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return entries;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        DirEntry entry{e->d_name, e->d_type == DT_DIR};
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Follow links: a link to a directory lists as a directory.
            struct stat st;
            std::string path = dir + "/" + entry.name;
            entry.directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return entries;
}

std::optional<std::uint64_t> freeSpace(const std::string& dir) {
    struct statvfs st;
    if (::statvfs(dir.c_str(), &st) != 0) return std::nullopt;
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
}

Condition conditionFromErrno(int err) {
    switch (err) {
    case ENOENT: return Condition::fileNotFound;
    case ENOTDIR:
    case ELOOP: return Condition::pathNotFound;
    case EMFILE:
    case ENFILE: return Condition::tooManyOpenFiles;
    case ENOMEM: return Condition::outOfMemory;
    case EXDEV: return Condition::notSameDevice;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lock held elsewhere: the sharing violation
        return Condition::writeProtected;
    case EIO: return Condition::mediaError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Condition::diskFull;
    case ENODEV:
    case ENXIO: return Condition::invalidDrive;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case ETIMEDOUT: return Condition::driveNotReady;
    case EBADF: return Condition::invalidHandle;
    default:
        // EACCES, EPERM, EISDIR, EEXIST, ENAMETOOLONG, EINVAL and whatever is
        // not listed: the catch-all of the table.
        return Condition::accessDenied;
    }
}

}  // namespace pc::fs
