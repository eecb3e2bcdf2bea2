/*
 * Picks one keytext file, reads it and validates its contents. loadResidentKeytext settles on a
 * path first and then reads that file alone, so a bad file is an error and does not lead on to the
 * next candidate. The failures detected on the way are thrown as SettingError.
 */
#include "sorvek/services/settings.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace sorvek {

namespace {

// A directory counts as existing too, so one found in place of the file is reported by readSetting
// and not skipped.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Bytes readSetting(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw SettingError("resident keytext file " + file + ": " + std::strerror(errno));
    // Opening a directory for reading can succeed on POSIX systems; the text would then be empty,
    // which the parser accepts as a keytext.
    if (S_ISDIR(st.st_mode))
        throw SettingError("resident keytext file " + file + " is a directory");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SettingError("resident keytext file " + file + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseResidentKeytext(text.str(), file);
}

}  // namespace

Bytes parseResidentKeytext(const std::string& contents, const std::string& file) {
    std::string text = contents;
    // The two-byte ending is tested first, so "\r\n" goes as one line end. Of "abc\n\n" only the
    // last byte goes, and the other is then refused as character 4, code 10.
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
        // Where char is signed, byte 200 would otherwise be reported as code -56.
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
    // An empty variable counts as unset. The path is returned without a check, so a missing file
    // fails in readSetting and does not fall back to the defaults.
    if (const char* own = std::getenv("SORVEK_KEYTEXT_FILE"); own && *own) return own;

    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::string(home) + "/.config";
    }
    // With neither variable set, config is empty and the test would look in the root directory.
    if (!config.empty() && exists(config + "/sorvek/keytext")) return config + "/sorvek/keytext";

    for (const auto& file : defaultFiles)
        if (exists(file)) return file;

    std::string looked;
    for (const auto& file : defaultFiles) looked += " " + file;
    throw SettingError("no resident keytext file: set SORVEK_KEYTEXT_FILE or install one (looked in" +
                       looked + ")");
}

}  // namespace

Bytes loadResidentKeytext(const std::vector<std::string>& defaultFiles, std::string* file) {
    const std::string found = settingFile(defaultFiles);
    Bytes text = readSetting(found);
    // The path is handed out only after the file has been read and accepted; on an exception the
    // caller's string is unchanged.
    if (file) *file = found;
    return text;
}

}  // namespace sorvek
