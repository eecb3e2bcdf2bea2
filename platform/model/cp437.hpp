// Code page 437: the glyph of every byte, as Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// The Unicode code point of the glyph of byte b (1-31 and 127 as their
// pictures, 0 and 255 as blanks).
char32_t cp437ToUnicode(std::uint8_t b);
// The same glyph in UTF-8.
const std::string& cp437Utf8(std::uint8_t b);
// Appends a code point as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace pc
