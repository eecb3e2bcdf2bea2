/*
 * Turns names into absolute paths by text alone, then asks the disk which file such a path
 * reaches. ExpandFileName does the first step without touching the file system; PathOf adds the
 * match that ignores the case of letters, and SameFile and IdentityOf build on PathOf.
 * OpenRegularFile carries out both steps itself and hands back an open descriptor, which
 * FileExists closes at once. No state is kept between calls, but a relative name depends on the
 * current directory at the time of the call.
 */
#include "numberer/base/filenames.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/model/dosfs.hpp"

namespace numberer {

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        // ERANGE means the buffer was too small and is worth a larger try; after any other failure
        // the root stands in, so callers still get an absolute directory.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
}

ExpandedName ExpandFileName(std::string_view name) {
    // An absolute name needs no current directory.
    if (!name.empty() && name.front() == '/') return ExpandFileName(name, {});
    return ExpandFileName(name, CurrentDirectory());
}

ExpandedName ExpandFileName(std::string_view name, std::string_view currentDirectory) {
    std::string path;
    if (name.empty() || name.front() != '/') {
        path.assign(currentDirectory);
        path.push_back('/');
    }
    path.append(name);

    // Textual resolution, like a DOS full-name expansion: no symbolic links
    // are followed, so ".." takes back the part written before it.
    std::vector<std::string_view> parts;
    const std::string_view whole(path);
    std::size_t start = 0;
    // The bound includes the size itself: after a trailing separator one empty part is looked at
    // and skipped. For "../x/./y.bas" against "/home/ann/src", ".." drops "src" and "." is
    // skipped, which leaves home, ann, x, y.bas.
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // A name ending in a separator names a directory, not a file.
    const bool endsInSeparator = path.back() == '/';

    ExpandedName result;
    for (const std::string_view part : parts) {
        result.fullName.push_back('/');
        result.fullName.append(part);
    }
    if (result.fullName.empty() || endsInSeparator) result.fullName.push_back('/');
    if (result.fullName.size() > maxFileNameLength) {
        result.fullName.resize(maxFileNameLength);
        result.cut = true;
    }
    // Judged after the cut, since the cut can fall right behind a separator and so take the whole
    // last part away.
    result.valid = result.fullName.back() != '/';
    return result;
}

int OpenRegularFile(std::string_view name, std::string_view currentDirectory, std::string& path,
                    struct stat& info) {
    ExpandedName expanded = ExpandFileName(name, currentDirectory);
    // A name cut short may reach another file.
    if (!expanded.valid || expanded.cut) return -1;
    // Non-blocking, so that a pipe without a writer does not hang the
    // question. The full name as it is first: where it exists, the match
    // whatever the case of the letters would find that very name.
    path = std::move(expanded.fullName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        std::string resolved = pc::fs::resolveName(path);
        // The match found no other spelling, so a second open would only fail again.
        if (resolved == path) return -1;
        path = std::move(resolved);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return -1;
    }
    // The status is taken from the descriptor, not the path, so it describes the very file that
    // was opened even if the name is changed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor, which is still in non-blocking mode.
    return fd;
}

bool FileExists(std::string_view name) {
    std::string path;
    struct stat info {};
    const bool relative = name.empty() || name.front() != '/';
    const int fd = OpenRegularFile(name, relative ? CurrentDirectory() : std::string(), path, info);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string FileNamePart(std::string_view fullName) {
    const std::size_t slash = fullName.rfind('/');
    return std::string(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
}

std::string PathOf(std::string_view name) {
    // Neither valid nor cut is looked at here: a name that is too long gives the path of its
    // shortened form.
    return pc::fs::resolveName(ExpandFileName(name).fullName);
}

bool SameFile(std::string_view a, std::string_view b) {
    const std::string pathA = PathOf(a);
    const std::string pathB = PathOf(b);
    if (pathA == pathB) return true;
    struct stat infoA {
    }, infoB{};
    return ::stat(pathA.c_str(), &infoA) == 0 && ::stat(pathB.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

FileIdentity IdentityOf(std::string_view name) {
    FileIdentity identity;
    identity.path = PathOf(name);
    struct stat info {};
    // When this fails the identity keeps exists false, and later comparisons rest on the path
    // alone.
    if (::stat(identity.path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

bool SameFile(const FileIdentity& identity, std::string_view openedPath,
              const struct stat& opened) {
    return identity.path == openedPath ||
           (identity.exists && identity.device == opened.st_dev && identity.inode == opened.st_ino);
}

}  // namespace numberer
