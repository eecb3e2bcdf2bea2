#include "platform/terminal/terminal_keys.hpp"

#include <algorithm>

#include "platform/model/cp437.hpp"

namespace pc {

namespace {

// Scan codes of the keys with Ctrl, Shift or Alt that the PC keyboard has.
constexpr std::uint8_t ShiftTab = 15;
constexpr std::uint8_t CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132;
constexpr std::uint8_t F11 = 133, F12 = 134;
constexpr std::uint8_t CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;
constexpr std::uint8_t AltBackspace = 14, AltEnter = 28, AltTab = 165;

// ESC [ 200 ~ starts a paste, ESC [ 201 ~ ends it.
constexpr int pasteStartNumber = 200;

enum class Outcome { key, skip, more, pasteStart, pasteEnd };

struct Parsed {
    Outcome outcome = Outcome::more;
    KeyEvent key;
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
    if (p > 1) {
        m.shift = ((p - 1) & 1) != 0;
        m.alt = ((p - 1) & 2) != 0;
        m.ctrl = ((p - 1) & 4) != 0;
    }
    return m;
}

// A function key number 1..12 with its modifiers.
KeyEvent functionKey(int n, Modifiers m) {
    if (n >= 11) {
        const auto base = static_cast<std::uint8_t>(n == 11 ? F11 : F12);
        if (m.alt) return extendedKey(static_cast<std::uint8_t>(base + 6));
        if (m.ctrl) return extendedKey(static_cast<std::uint8_t>(base + 4));
        if (m.shift) return extendedKey(static_cast<std::uint8_t>(base + 2));
        return extendedKey(base);
    }
    const auto offset = static_cast<std::uint8_t>(n - 1);
    if (m.alt) return extendedKey(static_cast<std::uint8_t>(104 + offset));
    if (m.ctrl) return extendedKey(static_cast<std::uint8_t>(94 + offset));
    if (m.shift) return extendedKey(static_cast<std::uint8_t>(84 + offset));
    return extendedKey(static_cast<std::uint8_t>(scan::F1 + offset));
}

// A function key with Alt added (an ESC before its sequence); the other keys
// stay as they are, as with Alt in the xterm modifier parameter.
KeyEvent withAlt(KeyEvent k) {
    if (k.ascii == 0 && k.scan >= scan::F1 && k.scan <= scan::F10)
        return extendedKey(static_cast<std::uint8_t>(k.scan - scan::F1 + 104));
    if (k.ascii == 0 && (k.scan == F11 || k.scan == F12))
        return extendedKey(static_cast<std::uint8_t>(k.scan + 6));
    return k;
}

// The cursor and editing keys, named by their plain scan code.
KeyEvent editingKey(std::uint8_t plain, Modifiers m) {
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
    if (c >= 'P' && c <= 'S') return c - 'P' + 1;
    return std::nullopt;
}

// The number of the VT220-style "CSI n ~" keys.
std::optional<KeyEvent> tildeKey(int n, Modifiers m) {
    switch (n) {
    case 1:
    case 7: return editingKey(scan::Home, m);
    case 2: return editingKey(scan::Ins, m);
    case 3: return editingKey(scan::Del, m);
    case 4:
    case 8: return editingKey(scan::End, m);
    case 5: return editingKey(scan::PgUp, m);
    case 6: return editingKey(scan::PgDn, m);
    default: break;
    }
    if (n >= 11 && n <= 15) return functionKey(n - 10, m);
    if (n >= 17 && n <= 21) return functionKey(n - 11, m);
    if (n == 23 || n == 24) return functionKey(n - 12, m);
    return std::nullopt;
}

// ESC O x (application cursor and keypad keys; rxvt's Ctrl-arrows). A
// sequence cut short by the escape wait is dropped.
Parsed parseSs3(std::string_view b, bool final) {
    std::size_t i = 2;
    int modifier = 1;
    // Some terminals put the modifier in: ESC O 5 D.
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        modifier = b[i] - '0';
        ++i;
    }
    if (i >= b.size()) return final ? skip(b.size()) : more();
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

// ESC [ ... (CSI). A sequence cut short by the escape wait is dropped.
Parsed parseCsi(std::string_view b, bool final) {
    constexpr std::size_t longest = 32;
    if (b.size() < 3) return final ? skip(b.size()) : more();
    // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
    if (b[2] == '[') {
        if (b.size() < 4) return final ? skip(b.size()) : more();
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
            if (count < 4) {
                params[count] = params[count] * 10 + (c - '0');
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
    if (i >= longest) return skip(i);
    if (i >= b.size()) return final ? skip(b.size()) : more();
    const char c = b[i];
    const std::size_t length = i + 1;
    if (foreign && c >= 0x40 && c <= 0x7e) return skip(length);
    const int first = given[0] ? params[0] : 1;
    const int second = given[1] ? params[1] : 1;

    if (c == '~' && count == 0 && first == pasteStartNumber)
        return {Outcome::pasteStart, {}, length};
    if (c == '~' || c == '^' || c == '$' || c == '@') {
        Modifiers m = fromParameter(second);
        if (c == '^' || c == '@') m.ctrl = true;   // rxvt marks Ctrl and Shift by
        if (c == '$' || c == '@') m.shift = true;  // the final byte
        if (auto k = tildeKey(first, m)) return key(*k, length);
        return skip(length);
    }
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

// A character of two to four bytes in UTF-8: its code point, or `broken`
// when the bytes are no UTF-8 (the lead byte alone counts then).
struct Utf8 {
    enum class Status { valid, broken, more } status = Status::more;
    char32_t cp = 0;
    std::size_t length = 0;
};

Utf8 scanUtf8(std::string_view b, bool final) {
    const auto lead = static_cast<unsigned char>(b[0]);
    std::size_t need = 0;
    char32_t cp = 0;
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
        return {Utf8::Status::broken, 0, 1};
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= b.size()) return final ? Utf8{Utf8::Status::broken, 0, 1} : Utf8{};
        const auto c = static_cast<unsigned char>(b[i]);
        if ((c & 0xC0) != 0x80) return {Utf8::Status::broken, 0, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    if ((need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return {Utf8::Status::broken, 0, 1};
    return {Utf8::Status::valid, cp, need};
}

Parsed characterKey(char32_t cp, std::size_t length) {
    if (auto byte = cp437FromUnicode(cp)) return key(asciiKey(*byte), length);
    return skip(length);
}

// A byte above 127 that is no character: the 8-bit form of Alt (meta) with
// the key of its lower seven bits, as xterm and rxvt send it.
Parsed metaKey(unsigned char byte) {
    if (auto k = altKey(byte & 0x7F)) return key(*k, 1);
    return skip(1);
}

// A byte above 127 outside a paste, read in the terminal's character set.
Parsed parseHigh(std::string_view b, bool final, Charset charset) {
    const auto byte = static_cast<unsigned char>(b[0]);
    switch (charset) {
    case Charset::utf8:
    case Charset::ascii: {
        const Utf8 u = scanUtf8(b, final);
        if (u.status == Utf8::Status::more) return more();
        if (u.status == Utf8::Status::broken) return metaKey(byte);
        // A UTF-8 terminal under an ASCII locale: no character of the set.
        return charset == Charset::utf8 ? characterKey(u.cp, u.length) : skip(u.length);
    }
    case Charset::latin1:
    case Charset::latin9:
        if (auto cp = unicodeOfByte(charset, byte)) return characterKey(*cp, 1);
        return skip(1);
    case Charset::other: break;
    }
    return skip(1);
}

// ESC and what follows it, outside a paste.
Parsed parseEscape(std::string_view b, bool final, Charset charset) {
    if (b.size() < 2) return final ? key(asciiKey(27), 1) : more();
    const auto second = static_cast<unsigned char>(b[1]);
    // ESC [ and ESC O with nothing after them in time: Alt-[ and Alt-O.
    if ((second == '[' || second == 'O') && b.size() == 2 && final) return key(*altKey(second), 2);
    if (second == '[') return parseCsi(b, final);
    if (second == 'O') return parseSs3(b, final);
    if (second == 0x1b) {
        // ESC before a sequence (rxvt's Alt with a cursor or function key):
        // that key with Alt. Before anything else, the Esc key.
        if (b.size() < 3) return final ? key(asciiKey(27), 1) : more();
        if (b[2] != '[' && b[2] != 'O') return key(asciiKey(27), 1);
        const std::string_view inner = b.substr(1);
        if (inner.size() == 2 && final) return key(asciiKey(27), 1);
        const Parsed p = inner[1] == '[' ? parseCsi(inner, final) : parseSs3(inner, final);
        if (p.outcome == Outcome::key) return key(withAlt(p.key), p.length + 1);
        if (p.outcome == Outcome::more) return more();
        return skip(p.length + 1);
    }
    if (second < 0x80) {
        if (auto k = altKey(second)) return key(*k, 2);
        return skip(2);
    }
    // Alt with a character beyond ASCII: the PC has no such key.
    if (charset == Charset::utf8 || charset == Charset::ascii) {
        const Utf8 u = scanUtf8(b.substr(1), final);
        if (u.status == Utf8::Status::more) return more();
        return skip(1 + u.length);
    }
    return skip(2);
}

Parsed parse(std::string_view b, bool final, Charset charset) {
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x1b) return parseEscape(b, final, charset);
    switch (c) {
    case 0: return key(extendedKey(3), 1);  // Ctrl-@
    case '\r':
    case '\n': return key(asciiKey(13), 1);
    case 0x7f:
    case 0x08: return key(asciiKey(8), 1);
    default: break;
    }
    if (c < 0x80) return key(asciiKey(c), 1);
    return parseHigh(b, final, charset);
}

// Within a paste everything is text: printable characters, line ends and
// tabs. ESC, other control bytes and Alt forms are not keys of the text;
// only the end marker ESC [ 201 ~ means something.
Parsed parsePasted(std::string_view b, bool final, Charset charset, bool afterCr) {
    constexpr std::string_view endMarker = "\x1b[201~";
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x1b) {
        const std::size_t n = std::min(b.size(), endMarker.size());
        if (b.substr(0, n) != endMarker.substr(0, n)) return skip(1);
        if (n < endMarker.size()) return final ? skip(1) : more();
        return {Outcome::pasteEnd, {}, endMarker.size()};
    }
    if (c == '\r') return key(asciiKey(13), 1);
    if (c == '\n') return afterCr ? skip(1) : key(asciiKey(13), 1);
    if (c == '\t') return key(asciiKey(9), 1);
    if (c < 0x20 || c == 0x7f) return skip(1);
    if (c < 0x80) return key(asciiKey(c), 1);
    switch (charset) {
    case Charset::utf8: {
        const Utf8 u = scanUtf8(b, final);
        if (u.status == Utf8::Status::more) return more();
        if (u.status == Utf8::Status::broken) return skip(1);
        return characterKey(u.cp, u.length);
    }
    case Charset::latin1:
    case Charset::latin9:
        if (auto cp = unicodeOfByte(charset, c)) return characterKey(*cp, 1);
        return skip(1);
    case Charset::ascii:
    case Charset::other: break;
    }
    return skip(1);
}

}  // namespace

std::optional<KeyEvent> altKey(unsigned char c) {
    // The keys of each row of the PC keyboard, unshifted and shifted, and
    // the scan code of the first.
    struct Row {
        const char* plain;
        const char* shifted;
        std::uint8_t first;
    };
    // clang-format off
    static constexpr Row rows[] = {
        {"qwertyuiop[]", "QWERTYUIOP{}", 16}, {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
        {"zxcvbnm,./", "ZXCVBNM<>?", 44},     {"1234567890-=", "!@#$%^&*()_+", 120},
        {"\\", "|", 43},
    };
    // clang-format on
    for (const Row& row : rows)
        for (int i = 0; row.plain[i]; ++i)
            if (c == static_cast<unsigned char>(row.plain[i]) ||
                c == static_cast<unsigned char>(row.shifted[i]))
                return extendedKey(static_cast<std::uint8_t>(row.first + i));
    switch (c) {
    case ' ': return asciiKey(' ');  // Alt-Space types a blank
    case '\r': return extendedKey(AltEnter);
    case 0x7f:
    case 0x08: return extendedKey(AltBackspace);
    case '\t': return extendedKey(AltTab);
    default: return std::nullopt;
    }
}

void KeyDecoder::feed(std::string_view bytes) {
    // The bytes taken are let go once they are as many as those left, so
    // that moving the rest costs no more than decoding what was taken.
    if (taken_ > 0 && taken_ >= buffer_.size() - taken_) {
        buffer_.erase(0, taken_);
        taken_ = 0;
    }
    buffer_.append(bytes);
    flushing_ = false;
}

bool KeyDecoder::typedAtOnce(std::string_view bytes) const {
    int characters = 0;
    while (!bytes.empty()) {
        const Parsed p = parse(bytes, false, charset_);
        if (p.outcome == Outcome::more) break;
        if (p.outcome == Outcome::pasteStart) return false;
        if (p.outcome == Outcome::key && p.key.ascii >= 32 && p.key.ascii != 127) ++characters;
        bytes.remove_prefix(p.length);
    }
    return characters >= 3;
}

void KeyDecoder::feedRead(std::string_view bytes) {
    // What came before is decoded as it came, in front of the new bytes;
    // a character cut short at the end of an unbracketed paste is its own
    // rest.
    while (auto d = decode()) decoded_.push_back(*d);
    if (buffered().empty() && !inPaste_) unbracketed_ = typedAtOnce(bytes);
    feed(bytes);
    if (unbracketed_)
        while (auto d = decode()) decoded_.push_back(*d);
}

std::optional<KeyDecoder::Decoded> KeyDecoder::decode() {
    while (taken_ < buffer_.size()) {
        const std::string_view rest = buffered();
        const bool text = inPaste_ || unbracketed_;
        const Parsed p = text ? parsePasted(rest, flushing_, charset_, pastedCr_)
                              : parse(rest, flushing_, charset_);
        if (p.outcome == Outcome::more) return std::nullopt;
        // A paste's CR LF is one line end, also across reads; a typed key
        // between two pastes parts them.
        pastedCr_ = text && p.outcome == Outcome::key && rest[0] == '\r';
        taken_ += p.length;
        if (taken_ >= buffer_.size()) {
            buffer_.clear();
            taken_ = 0;
            unbracketed_ = false;
        }
        if (p.outcome == Outcome::pasteStart) {
            inPaste_ = true;
            pastedCr_ = false;
        } else if (p.outcome == Outcome::pasteEnd) {
            inPaste_ = false;  // (an end marker in a paste without brackets: dropped)
        } else if (p.outcome == Outcome::key) {
            if (buffered().empty()) flushing_ = false;
            return Decoded{p.key, text};
        }
    }
    unbracketed_ = false;
    flushing_ = false;
    return std::nullopt;
}

std::optional<KeyDecoder::Decoded>& KeyDecoder::ahead() {
    if (!ahead_ && !decoded_.empty()) {
        ahead_ = decoded_.front();
        decoded_.pop_front();
    }
    if (!ahead_) ahead_ = decode();
    return ahead_;
}

std::optional<KeyEvent> KeyDecoder::next() {
    auto& a = ahead();
    if (!a) return std::nullopt;
    const KeyEvent k = a->key;
    a.reset();
    return k;
}

bool KeyDecoder::typedKeyReady() {
    const auto& a = ahead();
    return a && !a->pasted;
}

std::optional<KeyEvent> KeyDecoder::nextTyped() {
    if (!typedKeyReady()) return std::nullopt;
    return next();
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t cp) {
    if (cp < 0x80) return std::nullopt;
    for (int b = 128; b < 256; ++b)
        if (cp437ToUnicode(static_cast<std::uint8_t>(b)) == cp) return static_cast<std::uint8_t>(b);
    return std::nullopt;
}

}  // namespace pc
