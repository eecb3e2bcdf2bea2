/*
 * Turns the bytes a terminal sends into PC key events, either an ASCII code or an extended scan
 * code. Bytes fed in gather in a buffer, and each request for a key parses from its front, drops
 * what was consumed and goes on until a key appears or the input runs out. The first byte picks
 * the parser: escape sequences, UTF-8 characters or single control and ASCII bytes. An unfinished
 * sequence stays buffered until more bytes come, unless the flushing flag says to settle with what
 * is there.
 */
#include "platform/terminal_keys.hpp"

#include "platform/cp437.hpp"

namespace pc {

namespace {

// Scan codes of the keys with Ctrl, Shift or Alt that the PC keyboard has.
constexpr std::uint8_t ShiftTab = 15;
constexpr std::uint8_t CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132;
constexpr std::uint8_t F11 = 133, F12 = 134;
constexpr std::uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;

// With key or skip the bytes are used up, skip yielding no event; more leaves the buffer untouched
// until further input.
enum class Outcome { key, skip, more };

struct Parsed {
    Outcome outcome = Outcome::more;
    KeyEvent key;
    // Bytes to remove from the front of the buffer. It is at least 1 for key and skip, which keeps
    // the loop in next() moving, and 0 for more.
    std::size_t length = 0;
};

Parsed key(KeyEvent k, std::size_t length) { return {Outcome::key, k, length}; }
Parsed skip(std::size_t length) { return {Outcome::skip, {}, length}; }
Parsed more() { return {}; }

struct Modifiers {
    bool shift = false, alt = false, ctrl = false;
};

// The xterm modifier parameter is 1 + (shift 1, alt 2, ctrl 4).
Modifiers fromParameter(int p) {
    Modifiers m;
    // 0 and 1 both mean no modifier. For example 6 gives 5, which is binary 101: Shift and Ctrl.
    if (p > 1) {
        m.shift = ((p - 1) & 1) != 0;
        m.alt = ((p - 1) & 2) != 0;
        m.ctrl = ((p - 1) & 4) != 0;
    }
    return m;
}

// A function key number 1..12 with its modifiers.
KeyEvent functionKey(int n, Modifiers m) {
    // F11 and F12 have codes apart from F1 to F10, in pairs two apart: F11 is 133 plain, 135 with
    // Shift, 137 with Ctrl, 139 with Alt. When several modifiers are held, Alt wins over Ctrl and
    // Ctrl over Shift, here and below.
    if (n >= 11) {
        const auto base = static_cast<std::uint8_t>(n == 11 ? F11 : F12);
        if (m.alt) return extendedKey(static_cast<std::uint8_t>(base + 6));
        if (m.ctrl) return extendedKey(static_cast<std::uint8_t>(base + 4));
        if (m.shift) return extendedKey(static_cast<std::uint8_t>(base + 2));
        return extendedKey(base);
    }
    // F1 to F10 are consecutive within each group, so Ctrl-F5 is 94 + 4 = 98.
    const auto offset = static_cast<std::uint8_t>(n - 1);
    if (m.alt) return extendedKey(static_cast<std::uint8_t>(104 + offset));
    if (m.ctrl) return extendedKey(static_cast<std::uint8_t>(94 + offset));
    if (m.shift) return extendedKey(static_cast<std::uint8_t>(84 + offset));
    return extendedKey(static_cast<std::uint8_t>(scan::F1 + offset));
}

// The cursor and editing keys, named by their plain scan code.
KeyEvent editingKey(std::uint8_t plain, Modifiers m) {
    // Only Ctrl changes these keys; Shift and Alt are dropped, so Shift-Left comes out as plain
    // Left.
    if (!m.ctrl) return extendedKey(plain);
    switch (plain) {
        case scan::Left: return extendedKey(scan::CtrlLeft);
        case scan::Right: return extendedKey(scan::CtrlRight);
        case scan::Home: return extendedKey(CtrlHome);
        case scan::End: return extendedKey(CtrlEnd);
        case scan::PgUp: return extendedKey(CtrlPgUp);
        case scan::PgDn: return extendedKey(CtrlPgDn);
        case scan::Up: return extendedKey(CtrlUp);
        case scan::Down: return extendedKey(CtrlDown);
        case scan::Ins: return extendedKey(CtrlIns);
        case scan::Del: return extendedKey(CtrlDel);
        default: return extendedKey(plain);
    }
}

// The final letter of CSI A / SS3 A and friends.
std::optional<std::uint8_t> letterKey(char c) {
    switch (c) {
        case 'A': return scan::Up;
        case 'B': return scan::Down;
        case 'C': return scan::Right;
        case 'D': return scan::Left;
        case 'H': return scan::Home;
        case 'F': return scan::End;
        default: return std::nullopt;
    }
}

std::optional<int> functionLetter(char c) {
    // P to S are F1 to F4, so R gives 3.
    if (c >= 'P' && c <= 'S') return c - 'P' + 1;
    return std::nullopt;
}

// The number of the VT220-style "CSI n ~" keys.
std::optional<KeyEvent> tildeKey(int n, Modifiers m) {
    switch (n) {
        case 1: case 7: return editingKey(scan::Home, m);
        case 2: return editingKey(scan::Ins, m);
        case 3: return editingKey(scan::Del, m);
        case 4: case 8: return editingKey(scan::End, m);
        case 5: return editingKey(scan::PgUp, m);
        case 6: return editingKey(scan::PgDn, m);
        default: break;
    }
    // The numbers have gaps at 16 and 22, hence three ranges with different offsets: 15 is F5, 17
    // is F6, 21 is F10 and 23 is F11.
    if (n >= 11 && n <= 15) return functionKey(n - 10, m);
    if (n >= 17 && n <= 21) return functionKey(n - 11, m);
    if (n == 23 || n == 24) return functionKey(n - 12, m);
    return std::nullopt;
}

// ESC O x (application cursor and keypad keys; rxvt's Ctrl-arrows).
Parsed parseSs3(std::string_view b, bool final) {
    std::size_t i = 2;
    int modifier = 1;
    // Some terminals put the modifier in: ESC O 5 D.
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        // Each digit replaces the one before, so the last one counts. In ESC O 5 D the 5 means
        // Ctrl, giving Ctrl-Left.
        modifier = b[i] - '0';
        ++i;
    }
    // On a flush only the ESC is consumed; the O and any digits remain and are then read as typed
    // characters.
    if (i >= b.size()) return final ? key(asciiKey(27), 1) : more();
    const char c = b[i];
    const std::size_t length = i + 1;
    const Modifiers m = fromParameter(modifier);
    if (auto k = letterKey(c)) return key(editingKey(*k, m), length);
    if (auto f = functionLetter(c)) return key(functionKey(*f, m), length);
    switch (c) {
        case 'a': return key(extendedKey(CtrlUp), length);
        case 'b': return key(extendedKey(CtrlDown), length);
        case 'c': return key(extendedKey(scan::CtrlRight), length);
        case 'd': return key(extendedKey(scan::CtrlLeft), length);
        case 'M': return key(asciiKey(13), length);
        default: return skip(length);
    }
}

// ESC [ ... (CSI).
Parsed parseCsi(std::string_view b, bool final) {
    constexpr std::size_t longest = 32;
    if (b.size() < 3) return final ? key(asciiKey(27), 1) : more();
    // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
    if (b[2] == '[') {
        // This form needs its own test, because the general path below would take the second
        // bracket as the final byte and leave the letter behind as typed text.
        if (b.size() < 4) return final ? key(asciiKey(27), 1) : more();
        if (b[3] >= 'A' && b[3] <= 'E') return key(functionKey(b[3] - 'A' + 1, {}), 4);
        return skip(4);
    }
    int params[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    int count = 0;
    bool foreign = false;
    std::size_t i = 2;
    for (; i < b.size() && i < longest; ++i) {
        const char c = b[i];
        if (c >= '0' && c <= '9') {
            // Parameters after the fourth are read past but not stored, which keeps the index
            // inside the arrays.
            if (count < 4) {
                params[count] = params[count] * 10 + (c - '0');
                // The cap keeps a long run of digits from overflowing the int.
                if (params[count] > 9999) params[count] = 9999;
                given[count] = true;
            }
        } else if (c == ';') {
            if (count < 4) ++count;
        } else if (c == ':' || c == '<' || c == '=' || c == '>' || c == '?') {
            // Sub-parameters and private markers: not part of any key we know.
            foreign = true;
        } else {
            break;
        }
    }
    // Without a final byte in the first 32 bytes the sequence is given up and those bytes are
    // dropped, so endless parameters cannot hold up the buffer. This must come before the test for
    // missing input.
    if (i >= longest) return skip(i);
    if (i >= b.size()) return final ? key(asciiKey(27), 1) : more();
    const char c = b[i];
    const std::size_t length = i + 1;
    // Consumes the whole sequence, so that a mouse report such as ESC [ < 0 ; 1 ; 1 M leaves no
    // stray digits to be read as keys.
    if (foreign && c >= 0x40 && c <= 0x7e) return skip(length);
    // An omitted parameter counts as 1, so ESC [ ; 5 D still has 5 as its modifier.
    const int first = given[0] ? params[0] : 1;
    const int second = given[1] ? params[1] : 1;

    if (c == '~' || c == '^' || c == '$' || c == '@') {
        Modifiers m = fromParameter(second);
        if (c == '^' || c == '@') m.ctrl = true;  // rxvt marks Ctrl and Shift by
        if (c == '$' || c == '@') m.shift = true;  // the final byte
        if (auto k = tildeKey(first, m)) return key(*k, length);
        return skip(length);
    }
    // The offending byte stays in the buffer and is parsed afresh: ESC [ 1 ESC [ A loses three
    // bytes and then gives Up.
    if (c < 0x40 || c > 0x7e) return skip(i);  // a broken sequence: drop up to here
    // ESC [ 1 ; 5 D, and the older ESC [ 5 D with the modifier alone.
    const int modifier = given[1] ? second : (given[0] && first > 1 ? first : 1);
    const Modifiers m = fromParameter(modifier);
    if (auto k = letterKey(c)) return key(editingKey(*k, m), length);
    if (auto f = functionLetter(c)) return key(functionKey(*f, m), length);
    switch (c) {
        case 'Z': return key(extendedKey(ShiftTab), length);
        // rxvt's Shift-arrows.
        case 'a': return key(extendedKey(scan::Up), length);
        case 'b': return key(extendedKey(scan::Down), length);
        case 'c': return key(extendedKey(scan::Right), length);
        case 'd': return key(extendedKey(scan::Left), length);
        default: return skip(length);
    }
}

// A character of two to four bytes in UTF-8.
Parsed parseUtf8(std::string_view b, bool final) {
    const auto lead = static_cast<unsigned char>(b[0]);
    std::size_t need = 0;
    char32_t cp = 0;
    // C0, C1, bytes above F4 and stray continuation bytes cannot start a character, so each is
    // dropped alone.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        cp = lead & 0x07;
    } else {
        return skip(1);
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= b.size()) return final ? skip(i) : more();
        const auto c = static_cast<unsigned char>(b[i]);
        // Only the bytes before the bad one are dropped, since it may begin a key of its own.
        if ((c & 0xC0) != 0x80) return skip(i);
        // Each continuation byte adds six bits: C3 A9 gives 3 * 64 + 41 = 233, or U+00E9.
        cp = (cp << 6) | (c & 0x3F);
    }
    if (auto byte = cp437FromUnicode(cp)) return key(asciiKey(*byte), need);
    return skip(need);
}

Parsed parse(std::string_view b, bool final) {
    // The input must not be empty; next() checks that before calling.
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x1b) {
        if (b.size() < 2) return final ? key(asciiKey(27), 1) : more();
        if (b[1] == '[') return parseCsi(b, final);
        if (b[1] == 'O') return parseSs3(b, final);
        // ESC before anything else (another ESC, or Alt with a key): the Esc
        // key, and the rest as typed.
        return key(asciiKey(27), 1);
    }
    switch (c) {
        case 0: return key(extendedKey(3), 1);  // Ctrl-@
        // Carriage return and line feed both become Enter, so Ctrl-J cannot be told from it.
        case '\r': case '\n': return key(asciiKey(13), 1);
        case 0x7f: case 0x08: return key(asciiKey(8), 1);
        default: break;
    }
    if (c < 0x80) return key(asciiKey(c), 1);
    return parseUtf8(b, final);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    buffer_.append(bytes);
    // New bytes may complete a pending sequence, so waiting is allowed again.
    flushing_ = false;
}

std::optional<KeyEvent> KeyDecoder::next() {
    while (!buffer_.empty()) {
        const Parsed p = parse(buffer_, flushing_);
        if (p.outcome == Outcome::more) return std::nullopt;
        buffer_.erase(0, p.length);
        if (p.outcome == Outcome::key) {
            // While bytes remain the flag stays set: a flushed ESC [ gives Esc, and then the
            // bracket on the next call.
            if (buffer_.empty()) flushing_ = false;
            return p.key;
        }
    }
    flushing_ = false;
    return std::nullopt;
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t cp) {
    // ASCII never gets here from valid input, as parse() handles it first; an overlong form that
    // decodes below 0x80 is refused.
    if (cp < 0x80) return std::nullopt;
    // The lowest matching byte wins, and no match makes the caller drop the character.
    for (int b = 128; b < 256; ++b)
        if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) return static_cast<std::uint8_t>(b);
    return std::nullopt;
}

}  // namespace pc
