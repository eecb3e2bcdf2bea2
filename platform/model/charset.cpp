#include "platform/model/charset.hpp"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cstdlib>
#include <string>

namespace pc {

namespace {

// One row of the table that glyphIn searches by code point, hence the sorting that is checked at
// compile time.
struct StandIn {
    char32_t cp;
    char byte;
    // True when the byte means a shape of the VT100 line drawing set: 'q' is then a horizontal
    // line, not a letter.
    bool lineDrawing;
};

constexpr StandIn dec(char32_t cp, char byte) { return {cp, byte, true}; }
constexpr StandIn ascii(char32_t cp, char byte) { return {cp, byte, false}; }

// Every glyph of code page 437 beyond ASCII, and the block characters of the
// pixel screens, in the order of their code points. Box drawing of every
// weight becomes the single lines of the VT100 set; the rest a look-alike.
// clang-format off
constexpr auto standIns = std::to_array<StandIn>({
    ascii(0x00A0, ' '),  ascii(0x00A1, '!'),  ascii(0x00A2, 'c'),  dec(0x00A3, '}'),
    ascii(0x00A5, 'Y'),  ascii(0x00A7, 'S'),  ascii(0x00AA, 'a'),  ascii(0x00AB, '<'),
    ascii(0x00AC, '-'),  dec(0x00B0, 'f'),    dec(0x00B1, 'g'),    ascii(0x00B2, '2'),
    ascii(0x00B5, 'u'),  ascii(0x00B6, 'P'),  dec(0x00B7, '~'),    ascii(0x00BA, 'o'),
    ascii(0x00BB, '>'),  ascii(0x00BC, '?'),  ascii(0x00BD, '?'),  ascii(0x00BF, '?'),
    ascii(0x00C4, 'A'),  ascii(0x00C5, 'A'),  ascii(0x00C6, 'A'),  ascii(0x00C7, 'C'),
    ascii(0x00C9, 'E'),  ascii(0x00D1, 'N'),  ascii(0x00D6, 'O'),  ascii(0x00DC, 'U'),
    ascii(0x00DF, 'B'),  ascii(0x00E0, 'a'),  ascii(0x00E1, 'a'),  ascii(0x00E2, 'a'),
    ascii(0x00E4, 'a'),  ascii(0x00E5, 'a'),  ascii(0x00E6, 'a'),  ascii(0x00E7, 'c'),
    ascii(0x00E8, 'e'),  ascii(0x00E9, 'e'),  ascii(0x00EA, 'e'),  ascii(0x00EB, 'e'),
    ascii(0x00EC, 'i'),  ascii(0x00ED, 'i'),  ascii(0x00EE, 'i'),  ascii(0x00EF, 'i'),
    ascii(0x00F1, 'n'),  ascii(0x00F2, 'o'),  ascii(0x00F3, 'o'),  ascii(0x00F4, 'o'),
    ascii(0x00F6, 'o'),  ascii(0x00F7, '/'),  ascii(0x00F9, 'u'),  ascii(0x00FA, 'u'),
    ascii(0x00FB, 'u'),  ascii(0x00FC, 'u'),  ascii(0x00FF, 'y'),  ascii(0x0192, 'f'),
    ascii(0x0393, 'G'),  ascii(0x0398, 'O'),  ascii(0x03A3, 'S'),  ascii(0x03A6, 'F'),
    ascii(0x03A9, 'O'),  ascii(0x03B1, 'a'),  ascii(0x03B4, 'd'),  ascii(0x03B5, 'e'),
    dec(0x03C0, '{'),    ascii(0x03C3, 's'),  ascii(0x03C4, 't'),  ascii(0x03C6, 'f'),
    ascii(0x2022, '*'),  ascii(0x203C, '!'),  ascii(0x207F, 'n'),  ascii(0x20A7, 'P'),
    ascii(0x2190, '<'),  ascii(0x2191, '^'),  ascii(0x2192, '>'),  ascii(0x2193, 'v'),
    ascii(0x2194, '-'),  ascii(0x2195, '|'),  ascii(0x21A8, '|'),  dec(0x2219, '~'),
    ascii(0x221A, 'v'),  ascii(0x221E, '8'),  ascii(0x221F, 'L'),  ascii(0x2229, 'n'),
    ascii(0x2248, '~'),  ascii(0x2261, '='),  dec(0x2264, 'y'),    dec(0x2265, 'z'),
    ascii(0x2302, '^'),  ascii(0x2310, '-'),  ascii(0x2320, '|'),  ascii(0x2321, '|'),
    dec(0x2500, 'q'),    dec(0x2502, 'x'),    dec(0x250C, 'l'),    dec(0x2510, 'k'),
    dec(0x2514, 'm'),    dec(0x2518, 'j'),    dec(0x251C, 't'),    dec(0x2524, 'u'),
    dec(0x252C, 'w'),    dec(0x2534, 'v'),    dec(0x253C, 'n'),    dec(0x2550, 'q'),
    dec(0x2551, 'x'),    dec(0x2552, 'l'),    dec(0x2553, 'l'),    dec(0x2554, 'l'),
    dec(0x2555, 'k'),    dec(0x2556, 'k'),    dec(0x2557, 'k'),    dec(0x2558, 'm'),
    dec(0x2559, 'm'),    dec(0x255A, 'm'),    dec(0x255B, 'j'),    dec(0x255C, 'j'),
    dec(0x255D, 'j'),    dec(0x255E, 't'),    dec(0x255F, 't'),    dec(0x2560, 't'),
    dec(0x2561, 'u'),    dec(0x2562, 'u'),    dec(0x2563, 'u'),    dec(0x2564, 'w'),
    dec(0x2565, 'w'),    dec(0x2566, 'w'),    dec(0x2567, 'v'),    dec(0x2568, 'v'),
    dec(0x2569, 'v'),    dec(0x256A, 'n'),    dec(0x256B, 'n'),    dec(0x256C, 'n'),
    ascii(0x2580, '#'),  ascii(0x2584, '#'),  ascii(0x2588, '#'),  ascii(0x258C, '#'),
    ascii(0x2590, '#'),  dec(0x2591, 'a'),    dec(0x2592, 'a'),    dec(0x2593, 'a'),
    ascii(0x25A0, '#'),  ascii(0x25AC, '-'),  ascii(0x25B2, '^'),  ascii(0x25BA, '>'),
    ascii(0x25BC, 'v'),  ascii(0x25C4, '<'),  ascii(0x25CB, 'o'),  ascii(0x25D8, '#'),
    ascii(0x25D9, '#'),  ascii(0x263A, 'o'),  ascii(0x263B, 'o'),  ascii(0x263C, '*'),
    ascii(0x2640, '?'),  ascii(0x2642, '?'),  ascii(0x2660, '*'),  ascii(0x2663, '*'),
    ascii(0x2665, '*'),  dec(0x2666, '`'),    ascii(0x266A, '?'),  ascii(0x266B, '?'),
});
// clang-format on

static_assert(std::is_sorted(standIns.begin(), standIns.end(),
                             [](const StandIn& a, const StandIn& b) { return a.cp < b.cp; }));

// The eight places where ISO 8859-15 differs from ISO 8859-1.
// clang-format off
constexpr std::array<std::pair<unsigned char, char32_t>, 8> latin9Changes = {{
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}}};
// clang-format on

// The byte of a character in a single-byte set, or nothing.
std::optional<char> byteIn(Charset charset, char32_t cp) {
    // Printable ASCII is the same byte in each set, so it is settled before the set matters.
    // Control characters and 0x7F are left out.
    if (cp >= 0x20 && cp < 0x7F) return static_cast<char>(cp);
    if (charset != Charset::latin1 && charset != Charset::latin9) return std::nullopt;
    if (charset == Charset::latin9) {
        for (const auto& [byte, changed] : latin9Changes) {
            // The euro sign, 0x20AC, gives 0xA4 here.
            if (changed == cp) return static_cast<char>(byte);
            // The currency sign 0xA4 gave up its place to the euro, so without this line it would
            // be sent as 0xA4 and appear as a euro sign.
            if (byte == cp) return std::nullopt;  // replaced in this set
        }
    }
    // In this range the Latin-1 byte equals the code point; 0x80 to 0x9F hold control codes and
    // give nothing.
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<char>(cp);
    return std::nullopt;
}

// Upper case and without blanks or punctuation, so that "UTF-8", "utf8" and
// "Utf_8" compare equal.
std::string normalised(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Plain ranges instead of toupper, whose result depends on the locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    }
    return out;
}

// The codeset part of a locale name: "de_DE.ISO-8859-1@euro" gives
// "ISO-8859-1"; "C" and "POSIX" give ASCII, other names without one the
// set the C library would use for them, which we cannot know: other.
Charset charsetFromLocaleName(std::string_view name) {
    if (name.empty() || name == "C" || name == "POSIX") return Charset::ascii;
    const auto dot = name.find('.');
    // A name such as "de_DE" or "de_DE@euro" ends here, while "C.UTF-8" passes the test above and
    // goes on to its codeset.
    if (dot == std::string_view::npos) return Charset::other;
    std::string_view codeset = name.substr(dot + 1);
    // Without an "@" find gives npos, and substr then keeps the whole rest.
    codeset = codeset.substr(0, codeset.find('@'));
    return charsetFromCodeset(codeset);
}

}  // namespace

Charset charsetFromCodeset(std::string_view codeset) {
    const std::string n = normalised(codeset);
    if (n == "UTF8") return Charset::utf8;
    // The Windows set differs from Latin-1 only in 0x80 to 0x9F, which byteIn and unicodeOfByte do
    // not use, so both can share one value.
    if (n == "ISO88591" || n == "LATIN1" || n == "CP1252" || n == "WINDOWS1252")
        return Charset::latin1;
    if (n == "ISO885915" || n == "LATIN9") return Charset::latin9;
    // "ANSI_X3.4-1968", the name glibc gives for the C locale, is reduced to the second spelling.
    // An empty name counts as ASCII too.
    if (n.empty() || n == "ANSIX341968" || n == "ASCII" || n == "USASCII") return Charset::ascii;
    return Charset::other;
}

Charset localeCharset() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string saved = current ? current : "C";
    if (std::setlocale(LC_CTYPE, "")) {
        // Also copied before the old locale is put back, which may change what nl_langinfo points
        // to.
        const std::string codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, saved.c_str());
        return charsetFromCodeset(codeset);
    }
    // The locale is not installed: its name says what the terminal uses.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        // The order is the one POSIX gives these variables: the first that is set and not empty
        // decides, even when its name leads to "other".
        const char* value = std::getenv(variable);
        if (value && *value) return charsetFromLocaleName(value);
    }
    return Charset::ascii;
}

TermGlyph glyphIn(Charset charset, char32_t cp) {
    // Keeps a character the set really has: 0xE9 stays itself in Latin-1, but becomes a plain 'e'
    // in ASCII.
    if (auto byte = byteIn(charset, cp)) return {*byte, false};
    if (cp >= 0x2800 && cp <= 0x28FF) {
        // Braille: a look-alike of how many dots are on.
        const int dots = std::popcount(static_cast<unsigned>(cp - 0x2800));
        return {dots == 0 ? ' ' : dots <= 2 ? '.' : dots <= 4 ? ':' : '#', false};
    }
    // Finds the first row not below the character, which may be a different one or the end; hence
    // both tests that follow.
    const auto it = std::lower_bound(standIns.begin(), standIns.end(), cp,
                                     [](const StandIn& s, char32_t c) { return s.cp < c; });
    if (it != standIns.end() && it->cp == cp) return {it->byte, it->lineDrawing};
    return {};
}

// Bytes below 0xA0, ASCII among them, give nothing, as do all bytes in the other sets, so a caller
// must deal with those itself.
std::optional<char32_t> unicodeOfByte(Charset charset, unsigned char byte) {
    if (byte < 0xA0 || (charset != Charset::latin1 && charset != Charset::latin9))
        return std::nullopt;
    // Looks up the eight exceptions first: 0xA4 gives 0x20AC, while 0xE9 is not listed and falls
    // through to its own value.
    if (charset == Charset::latin9)
        for (const auto& [b, changed] : latin9Changes)
            if (b == byte) return changed;
    return byte;
}

}  // namespace pc
