// sorvek's one setting: the resident keytext, key material delivered with the
// installation. Ciphertexts depend on it, so a bad file stops the program
// before any job starts.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "sorvek/services/numbers.hpp"

namespace sorvek {

inline constexpr std::size_t maxResidentKeytext = 247;

struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The keytext held in a setting file: 0 to 247 printable characters, one
// trailing line end ignored. Throws SettingError naming the file.
Bytes parseResidentKeytext(const std::string& contents, const std::string& file);

// Reads $SORVEK_KEYTEXT_FILE when set (missing: an error, never another
// file), else ${XDG_CONFIG_HOME:-~/.config}/sorvek/keytext, else the first of
// the installation's default files that exists. Only a regular file is read,
// and no more of it than a keytext can hold. `file`, when given, receives
// the path of the file read.
Bytes loadResidentKeytext(const std::vector<std::string>& defaultFiles,
                          std::string* file = nullptr);

}  // namespace sorvek
