/*
 * Turns code page 437 bytes into terminal text piece by piece. Column, a CR just seen and the
 * chosen character set live in the object, so a text may be split between calls anywhere. One
 * object serves one text, and finish comes last.
 */
#include "platform/model/terminal_text.hpp"

#include "platform/model/cp437.hpp"

namespace pc {

void TerminalText::leaveLineDrawing(std::string& out) {
    if (!lineDrawing_) return;
    out += "\x1b(B";
    lineDrawing_ = false;
}

void TerminalText::append(std::string& out, const unsigned char* bytes, std::size_t count) {
    constexpr std::size_t tabStop = 8;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        const bool afterCarriageReturn = afterCarriageReturn_;
        afterCarriageReturn_ = b == '\r';
        if (b == '\n' || b == '\r') {
            // The CR has already ended this line, even if it came in an earlier call.
            if (b == '\n' && afterCarriageReturn) continue;
            leaveLineDrawing(out);
            out += '\n';
            column_ = 0;
            continue;
        }
        if (b == '\t') {
            leaveLineDrawing(out);
            // From column 10 this gives 8 - 2 = 6 blanks, up to column 16; at a stop, a full 8.
            const std::size_t blanks = tabStop - column_ % tabStop;
            out.append(blanks, ' ');
            column_ += blanks;
            continue;
        }
        ++column_;
        if (charset_ == Charset::utf8) {
            out += cp437Utf8(b);
            continue;
        }
        const TermGlyph g = glyphIn(charset_, cp437ToUnicode(b));
        if (g.lineDrawing && !lineDrawing_) {
            out += "\x1b(0";
            lineDrawing_ = true;
        } else if (!g.lineDrawing) {
            leaveLineDrawing(out);
        }
        out += g.byte;
    }
}

void TerminalText::finish(std::string& out) { leaveLineDrawing(out); }

}  // namespace pc
