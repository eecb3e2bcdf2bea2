#include "numberer/base/diagnostics.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace numberer {
namespace {

TEST(Shown, ControlBytesEscapedEverythingElseKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"MAIN.BAS", "MAIN.BAS"},
        {"", ""},
        {"%\x1b]2;PWNED\x07", "%\\x1b]2;PWNED\\x07"},
        {"[\x1b[2J]", "[\\x1b[2J]"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\r\n\x7f", "\\x09\\x0d\\x0a\\x7f"},
        // UTF-8 characters stay; C1 controls, encoded or bare, do not.
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\x9b"
         "2J",
         "\\x9b2J"},
        // Bytes of a code page that are no UTF-8 stay, but for 0x80 to 0x9f.
        {"caf\x82", "caf\\x82"},
        {"\xe9t\xe9", "\xe9t\xe9"},
        // A sequence cut short is bytes, not a character.
        {"\xe2\x82", "\xe2\\x82"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Shown(text), shown) << text;
}

TEST(AppendDiagnostic, AsCompilersWriteThem) {
    std::string text;
    AppendDiagnostic(text, "lib.inc", 4, Severity::error, "Include File Ignored", "GONE.INC");
    text += '\n';
    AppendDiagnostic(text, "main.src", 12, Severity::warning, "line cut at 255 characters");
    text += '\n';
    AppendDiagnostic(text,
                     "a\x1b"
                     "b",
                     1, Severity::error, "Undefined Symbol", "\x07");
    EXPECT_EQ(text,
              "lib.inc:4: error: Include File Ignored: GONE.INC\n"
              "main.src:12: warning: line cut at 255 characters\n"
              "a\\x1bb:1: error: Undefined Symbol: \\x07");
    std::ostringstream out;
    WriteShownLine(out, "numberer: cannot open \x1b[2J: x");
    EXPECT_EQ(out.str(), "numberer: cannot open \\x1b[2J: x\n");
}

}  // namespace
}  // namespace numberer
