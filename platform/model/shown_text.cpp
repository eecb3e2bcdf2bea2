/*
 * Copies text for a terminal and writes its control bytes as visible escapes. appendShown takes
 * runs of printable ASCII whole, then handles the byte that stopped the run: ASCII controls are
 * escaped, and a byte from 0x80 up is tried as the start of a UTF-8 character. Each pass takes at
 * least one byte, so malformed input cannot stall the loop.
 */
#include "platform/model/shown_text.hpp"

#include <cstdint>

namespace pc {

namespace {

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

void appendEscaped(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    // No zero byte ends this array, so its length of 4 is passed on. Byte 0x1b gives \x1b.
    const char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
    out.append(escaped, 4);
}

// The length of the UTF-8 character at p (at most n bytes), its code point
// in code; 0 when the bytes there are no well-formed character.
std::size_t utf8Character(const unsigned char* p, std::size_t n, std::uint32_t& code) {
    const unsigned char c = p[0];
    std::size_t length;
    std::uint32_t lowest;
    // c0 and c1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2, code = c & 0x1fu, lowest = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3, code = c & 0x0fu, lowest = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4, code = c & 0x07u, lowest = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3fu);
    }
    // Refuses overlong forms, such as e0 80 80, which decodes to 0, below the 0x800 where three
    // bytes begin; also surrogates.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

}  // namespace

void appendShown(std::string& out, std::string_view text) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t start = i;
        while (i < n && printable(bytes[i])) ++i;
        out.append(text.data() + start, i - start);
        if (i == n) break;
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            appendEscaped(out, c);
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t length = utf8Character(bytes + i, n - i, code);
        if (length == 0) {
            // A byte of a code page; those that a terminal may take for C1
            // controls are escaped.
            if (c <= 0x9f)
                appendEscaped(out, c);
            else
                out.push_back(static_cast<char>(c));
            ++i;
        } else if (code <= 0x9f) {
            // An encoded C1 control is escaped byte by byte: c2 9b, U+009B, becomes \xc2\x9b.
            for (std::size_t k = 0; k < length; ++k) appendEscaped(out, bytes[i + k]);
            i += length;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
}

std::string shown(std::string_view text) {
    std::string out;
    appendShown(out, text);
    return out;
}

}  // namespace pc
