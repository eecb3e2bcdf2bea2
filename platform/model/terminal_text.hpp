// Code page 437 bytes shown on a terminal as the PC's screen shows a text:
// every byte as its glyph, in the character set of the terminal's locale
// (charset.hpp), with its lines kept. No byte reaches the terminal as a
// control: a text that is not one (a wrong decryption) cannot move the
// cursor, change the colours or answer back.
#pragma once
#include <cstddef>
#include <string>

#include "platform/model/charset.hpp"

namespace pc {

class TerminalText {
public:
    explicit TerminalText(Charset charset) : charset_(charset) {}

    // Appends the terminal's form of the next bytes: LF, CR and CR LF end a
    // line ("\n"), a TAB is blanks up to the next column of 8, any other
    // byte its glyph.
    void append(std::string& out, const unsigned char* bytes, std::size_t count);
    // Appends what ends the text: the terminal's own character set again
    // where the line-drawing set was chosen.
    void finish(std::string& out);

private:
    void leaveLineDrawing(std::string& out);

    Charset charset_;
    std::size_t column_ = 0;
    bool afterCarriageReturn_ = false;
    bool lineDrawing_ = false;
};

}  // namespace pc
