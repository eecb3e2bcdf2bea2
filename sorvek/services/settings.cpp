/*
 * Finds the resident keytext's file, reads it and checks its contents. loadResidentKeytext first
 * has settingFile choose one path, then readSetting takes a bounded number of bytes from it, and
 * parseResidentKeytext turns those into the keytext. Each stage reports failure by throwing
 * SettingError, so a caller gets either a fully checked keytext or none.
 */
#include "sorvek/services/settings.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvek {

namespace {

// A directory counts as existing too; readSetting is what refuses it, so such a path stops the
// search rather than being passed over.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A setting file holds at most the keytext and a line end; one byte more
// shows it is too long, so no more is ever read.
constexpr std::size_t mostRead = maxResidentKeytext + 3;

Bytes readSetting(const std::string& file) {
    auto failure = [&](const std::string& why) {
        return SettingError("resident keytext file " + file + ": " + why);
    };
    auto notRegular = [&](const struct stat& st) {
        return SettingError("resident keytext file " + file +
                            (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file"));
    };
    // A device or a FIFO is not even opened: opening one can act on it.
    struct stat named {};
    if (::stat(file.c_str(), &named) != 0) throw failure(std::strerror(errno));
    if (!S_ISREG(named.st_mode)) throw notRegular(named);
    // Without blocking all the same: a FIFO put there meanwhile must not
    // hold up the start.
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw failure(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw failure(std::strerror(e));
    }
    // Checked again on the open descriptor, because the path may have come to name something else
    // since the first stat.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw notRegular(st);
    }
    std::string text(mostRead, '\0');
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so it goes on until end of file or a full
    // buffer.
    while (got < mostRead) {
        const ssize_t r = ::read(fd, text.data() + got, mostRead - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            throw failure(std::strerror(e));
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    // A full buffer is 250 bytes, one more than 247 characters with CR LF. Files of 248 or 249
    // bytes pass here and are judged by parseResidentKeytext once the line end is off.
    if (got == mostRead)
        throw SettingError("resident keytext file " + file + " holds more than " +
                           std::to_string(maxResidentKeytext) + " characters; at most " +
                           std::to_string(maxResidentKeytext) + " are allowed");
    text.resize(got);
    return parseResidentKeytext(text, file);
}

}  // namespace

Bytes parseResidentKeytext(const std::string& contents, const std::string& file) {
    std::string text = contents;
    // The pair is tried first: taking only the LF from "abc\r\n" would leave a CR, which the check
    // below rejects as code 13.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
        text.resize(text.size() - 2);
    } else if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (text.size() > maxResidentKeytext)
        throw SettingError("resident keytext file " + file + " holds " +
                           std::to_string(text.size()) + " characters; at most " +
                           std::to_string(maxResidentKeytext) + " are allowed");
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that a byte such as 0xC8 is reported as code 200 and not as a negative
        // number.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126)
            throw SettingError("resident keytext file " + file + ": character " +
                               std::to_string(i + 1) + " (code " + std::to_string(c) +
                               ") is not a printable character");
    }
    return text;
}

namespace {

// The file the setting comes from.
std::string settingFile(const std::vector<std::string>& defaultFiles) {
    // An empty variable counts as unset. The path is returned without a look at the disk, so a
    // missing file fails in readSetting instead of falling through to another place.
    if (const char* own = std::getenv("SORVEK_KEYTEXT_FILE"); own && *own) return own;

    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::string(home) + "/.config";
    }
    if (!config.empty() && exists(config + "/sorvek/keytext")) return config + "/sorvek/keytext";

    for (const auto& file : defaultFiles)
        if (exists(file)) return file;

    std::string looked;
    for (const auto& file : defaultFiles) looked += " " + file;
    throw SettingError(
        "no resident keytext file: set SORVEK_KEYTEXT_FILE or install one (looked in" + looked +
        ")");
}

}  // namespace

Bytes loadResidentKeytext(const std::vector<std::string>& defaultFiles, std::string* file) {
    const std::string found = settingFile(defaultFiles);
    Bytes text = readSetting(found);
    // Set only after a successful read; when SettingError is thrown the caller's string keeps its
    // old value.
    if (file) *file = found;
    return text;
}

}  // namespace sorvek
