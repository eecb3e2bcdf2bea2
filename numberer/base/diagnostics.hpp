// The lines numberer writes about a source, as compilers write theirs, so
// that editors and grep find them: "FILE:LINE: error: message: NAME" and
// "FILE:LINE: warning: message". Names and texts come from the source and
// from file names, which may hold any byte: the control bytes among them
// are always shown escaped, never written to a terminal as they are.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace numberer {

enum class Severity : std::uint8_t { error, warning };

// Appends the text with every control byte written as \xNN (two lower-case
// hex digits): C0 controls, DEL, and C1 controls, whether UTF-8 encoded or
// a byte 0x80 to 0x9F that is no part of a UTF-8 character. Everything else
// (printable ASCII, UTF-8 characters, other bytes of a code page) is kept.
void AppendShown(std::string& out, std::string_view text);
// The same as a new text.
std::string Shown(std::string_view text);

// Appends "FILE:LINE: error: message" (or warning), then ": NAME" when the
// name is not empty, without a line end; file, message and name shown as
// AppendShown shows them.
void AppendDiagnostic(std::string& out, std::string_view file, std::int64_t line, Severity severity,
                      std::string_view message, std::string_view name = {});

// Writes the text shown (AppendShown) and a line end.
void WriteShownLine(std::ostream& out, std::string_view text);

}  // namespace numberer
