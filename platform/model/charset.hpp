// The character set of the terminal, as the locale names it, and how code
// page 437 is shown and typed in it. UTF-8 has every glyph; in a single-byte
// set a glyph is its byte where the set has it, else a line of the VT100
// line-drawing set, else a plain ASCII stand-in.
#pragma once
#include <optional>
#include <string_view>

namespace pc {

enum class Charset {
    utf8,
    latin1,  // ISO 8859-1 (and Windows-1252, the same from byte 160 up)
    latin9,  // ISO 8859-15: Latin-1 with eight symbols replaced
    ascii,   // the C and POSIX locales: bytes above 127 are Alt (meta) keys
    other,   // any other single-byte set: its bytes above 127 are not typed
};

// The set a codeset name stands for ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968").
Charset charsetFromCodeset(std::string_view codeset);
// The set of the user's locale: nl_langinfo(CODESET) of LC_CTYPE from the
// environment (the program's own locale is left as it was), or, where that
// locale is not installed, the codeset in LC_ALL, LC_CTYPE or LANG.
Charset localeCharset();

// How one character is written to a terminal of a single-byte set: a byte
// of the set, or (lineDrawing) a byte of the VT100 line-drawing set, which
// is chosen with ESC ( 0 and left with ESC ( B.
struct TermGlyph {
    char byte = '?';
    bool lineDrawing = false;
    friend bool operator==(const TermGlyph&, const TermGlyph&) = default;
};
TermGlyph glyphIn(Charset charset, char32_t cp);

// The character a byte above 127 stands for in a single-byte set, or
// nothing (the C1 controls, and every such byte in ascii and other).
std::optional<char32_t> unicodeOfByte(Charset charset, unsigned char byte);

}  // namespace pc
