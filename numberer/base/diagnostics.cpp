/*
 * Builds diagnostic text by appending to strings, with file names, messages and names passing
 * through AppendShown while digits and fixed punctuation go in directly.
 */
#include "numberer/base/diagnostics.hpp"

#include <charconv>

#include "platform/model/shown_text.hpp"

namespace numberer {

void AppendShown(std::string& out, std::string_view text) { pc::appendShown(out, text); }

std::string Shown(std::string_view text) {
    std::string shown;
    AppendShown(shown, text);
    return shown;
}

void AppendDiagnostic(std::string& out, std::string_view file, std::int64_t line, Severity severity,
                      std::string_view message, std::string_view name) {
    AppendShown(out, file);
    // The colon and the longest 64-bit value, -9223372036854775808 with 20 characters, take 21 of
    // these bytes, so to_chars has room for any line number.
    char digits[24];
    digits[0] = ':';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, line).ptr;
    out.append(digits, end);
    out.append(severity == Severity::warning ? ": warning: " : ": error: ");
    AppendShown(out, message);
    if (!name.empty()) {
        out.append(": ");
        AppendShown(out, name);
    }
}

void WriteShownLine(std::ostream& out, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    AppendShown(line, text);
    // Added after the escaping, which would turn this line end into \x0a.
    line.push_back('\n');
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace numberer
