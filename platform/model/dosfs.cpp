#include "platform/model/dosfs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string.h>
#include <string_view>

#include "platform/model/cp437.hpp"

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

bool namesAsGiven = false;

}  // namespace

void takeNamesAsGiven() { namesAsGiven = true; }

bool namesTakenAsGiven() { return namesAsGiven; }

std::string resolveName(const std::string& name) {
    if (name.empty() || namesAsGiven || exists(name)) return name;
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

namespace {

// The collation of the user's locale, as `ls` takes it from the
// environment; none where that locale is not installed.
locale_t collation() {
    static const locale_t own = ::newlocale(LC_COLLATE_MASK, "", locale_t(nullptr));
    return own;
}

bool collatesBefore(const std::string& a, const std::string& b) {
    if (const locale_t l = collation()) {
        const int order = ::strcoll_l(a.c_str(), b.c_str(), l);
        if (order != 0) return order < 0;
    }
    return a < b;
}

}  // namespace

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
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return collatesBefore(a.name, b.name); });
    return entries;
}

namespace {

// The code page byte (128 to 255) whose glyph is `cp`, or nothing.
std::optional<unsigned char> codePageByte(char32_t cp) {
    static const auto table = [] {
        std::vector<std::pair<char32_t, unsigned char>> t;
        for (int b = 128; b < 256; ++b)
            t.emplace_back(cp437ToUnicode(std::uint8_t(b)), std::uint8_t(b));
        std::sort(t.begin(), t.end());
        return t;
    }();
    const auto it =
        std::lower_bound(table.begin(), table.end(), std::make_pair(cp, (unsigned char)0));
    if (it != table.end() && it->first == cp) return it->second;
    return std::nullopt;
}

// The byte of `cp` (160 and up) in a Latin set, or nothing.
std::optional<char> latinByte(Charset charset, char32_t cp) {
    for (int b = 0xA0; b < 0x100; ++b)
        if (unicodeOfByte(charset, static_cast<unsigned char>(b)) == cp)
            return static_cast<char>(b);
    return std::nullopt;
}

// One UTF-8 character at the start of `s`: its code point and length, or
// nothing when the bytes there are none (broken, overlong, a surrogate).
std::optional<std::pair<char32_t, std::size_t>> utf8At(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t need;
    char32_t cp;
    if (c < 0x80) return std::make_pair(char32_t(c), std::size_t(1));
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        cp = c & 0x07;
    } else
        return std::nullopt;
    if (s.size() < need) return std::nullopt;
    for (std::size_t i = 1; i < need; ++i) {
        const auto k = static_cast<unsigned char>(s[i]);
        if ((k & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (k & 0x3F);
    }
    if ((need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return std::make_pair(cp, need);
}

Charset userCharset() {
    static const Charset own = localeCharset();
    return own;
}

}  // namespace

std::optional<std::string> nameFromCodePage(const std::string& name, Charset charset) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        const char32_t cp = cp437ToUnicode(b);
        if (charset == Charset::utf8) {
            appendUtf8(out, cp);
        } else if (charset == Charset::latin1 || charset == Charset::latin9) {
            const auto byte = latinByte(charset, cp);
            if (!byte) return std::nullopt;
            out += *byte;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> nameFromCodePage(const std::string& name) {
    return nameFromCodePage(name, userCharset());
}

std::string nameToCodePage(const std::string& name, Charset charset) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80 || (charset != Charset::utf8 && charset != Charset::latin1 &&
                         charset != Charset::latin9)) {
            out += name[i++];
            continue;
        }
        std::optional<char32_t> cp;
        std::size_t length = 1;
        if (charset == Charset::utf8) {
            if (const auto u = utf8At(std::string_view(name).substr(i))) {
                cp = u->first;
                length = u->second;
            }
        } else {
            cp = unicodeOfByte(charset, b);
        }
        if (!cp) {
            out += name[i++];  // no character: shown as the byte it is
            continue;
        }
        const auto byte = codePageByte(*cp);
        out += byte ? static_cast<char>(*byte) : nameStandIn;
        i += length;
    }
    return out;
}

std::string nameToCodePage(const std::string& name) { return nameToCodePage(name, userCharset()); }

std::optional<std::string> resolveTypedName(const std::string& name) {
    if (namesAsGiven) return name;
    const std::optional<std::string> converted = nameFromCodePage(name);
    std::optional<std::string> path;
    if (converted) {
        path = resolveName(*converted);
        if (*converted == name || exists(*path)) return path;
    }
    std::string asTyped = resolveName(name);
    if (exists(asTyped)) return asTyped;
    return path;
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
