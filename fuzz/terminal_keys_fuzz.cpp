// The terminal's key decoder. On arbitrary bytes in any character set: every
// key is a key of the PC keyboard (an ASCII byte, or 0 and a scan code the
// PC has), how the bytes are split across reads changes nothing, and nothing
// stays buffered once the bytes are taken as typed. On what a UTF-8 terminal
// sends for typed keys (named keys, Alt keys, code page 437 characters) and
// for pastes: exactly those keys, and the pasted ones never for a poll. On
// file names listed and typed again: the name on disk.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "platform/model/cp437.hpp"
#include "platform/model/dosfs.hpp"
#include "platform/model/charset.hpp"
#include "platform/terminal/terminal_keys.hpp"

namespace {

using pc::KeyEvent;

std::string describe(const std::vector<KeyEvent>& keys) {
    std::string s;
    for (const KeyEvent& k : keys)
        s += "(" + std::to_string(k.ascii) + "," + std::to_string(k.scan) + ")";
    return s;
}

// The extended codes of the PC keyboard: Ctrl-@, the Alt keys, the function
// keys and their Shift, Ctrl and Alt forms, the cursor and editing keys with
// and without Ctrl and Alt.
bool pcScanCode(int code) {
    if (code == 3 || code == 55) return true;
    if ((code >= 14 && code <= 28) || (code >= 30 && code <= 41) || (code >= 43 && code <= 53))
        return true;
    return code >= 59 && code <= 166 && code != 154 && code != 156 && code != 158;
}

bool pcKey(const KeyEvent& k) {
    return k.ascii != 0 ? k.scan == 0 && k.ascii != 10 && k.ascii != 127 : pcScanCode(k.scan);
}

void drain(pc::KeyDecoder& d, std::vector<KeyEvent>& keys) {
    while (auto k = d.next()) keys.push_back(*k);
}

// Arbitrary bytes, fed in one read and in the pieces the input chooses.
void arbitrary(fuzzing::Input& in) {
    static constexpr pc::Charset charsets[] = {pc::Charset::utf8, pc::Charset::latin1,
                                               pc::Charset::latin9, pc::Charset::ascii,
                                               pc::Charset::other};
    const pc::Charset charset = charsets[in.below(std::size(charsets))];
    const std::string cuts = in.take(in.below(16));
    const std::string bytes = in.rest();
    const std::string shown =
        "charset " + std::to_string(static_cast<int>(charset)) + ": " + fuzzing::escaped(bytes);

    std::vector<KeyEvent> whole;
    pc::KeyDecoder one(charset);
    one.feed(bytes);
    drain(one, whole);
    one.flush();
    drain(one, whole);
    FUZZ_CHECK(!one.incomplete(), "nothing stays buffered after a flush", shown);

    std::vector<KeyEvent> pieces;
    pc::KeyDecoder d(charset);
    std::size_t at = 0;
    for (const char c : cuts) {
        const std::size_t n = static_cast<unsigned char>(c) % 9;
        d.feed(std::string_view(bytes).substr(std::min(at, bytes.size()), n));
        at += n;
        drain(d, pieces);
    }
    for (; at < bytes.size(); ++at) {
        d.feed(std::string_view(bytes).substr(at, 1));
        drain(d, pieces);
    }
    d.flush();
    drain(d, pieces);
    FUZZ_CHECK(pieces == whole, "the keys do not depend on how the bytes were read",
               shown + "\n whole  " + describe(whole) + "\n pieces " + describe(pieces));

    // The same pieces with keys left untaken when the next comes: a few of
    // them, as many as the input says, are taken after each.
    std::vector<KeyEvent> lagging;
    pc::KeyDecoder l(charset);
    at = 0;
    for (const char c : cuts) {
        const std::size_t n = static_cast<unsigned char>(c) % 9;
        l.feed(std::string_view(bytes).substr(std::min(at, bytes.size()), n));
        at += n;
        for (int k = static_cast<unsigned char>(c) / 9 % 4; k > 0; --k)
            if (auto key = l.next()) lagging.push_back(*key);
    }
    l.feed(std::string_view(bytes).substr(std::min(at, bytes.size())));
    drain(l, lagging);
    l.flush();
    drain(l, lagging);
    FUZZ_CHECK(lagging == whole, "the keys do not depend on how many were taken between reads",
               shown + "\n whole   " + describe(whole) + "\n lagging " + describe(lagging));
    FUZZ_CHECK(l.holdsNothing(), "nothing is left once every key is taken", shown);

    FUZZ_CHECK(whole.size() <= bytes.size(), "at most one key per byte", shown);
    for (const KeyEvent& k : whole)
        FUZZ_CHECK(pcKey(k), "every key is a key of the PC keyboard",
                   shown + "\n " + describe({k}));
}

struct Named {
    const char* bytes;
    KeyEvent key;
};

const Named named[] = {
    {"\x1b[A", pc::extendedKey(72)},
    {"\x1bOB", pc::extendedKey(80)},
    {"\x1b[C", pc::extendedKey(77)},
    {"\x1bOD", pc::extendedKey(75)},
    {"\x1b[H", pc::extendedKey(71)},
    {"\x1b[4~", pc::extendedKey(79)},
    {"\x1b[2~", pc::extendedKey(82)},
    {"\x1b[3~", pc::extendedKey(83)},
    {"\x1b[5~", pc::extendedKey(73)},
    {"\x1b[6~", pc::extendedKey(81)},
    {"\x1bOP", pc::extendedKey(59)},
    {"\x1b[15~", pc::extendedKey(63)},
    {"\x1b[21~", pc::extendedKey(68)},
    {"\x1b[[C", pc::extendedKey(61)},
    {"\x1b[1;5D", pc::extendedKey(115)},
    {"\x1b[1;5C", pc::extendedKey(116)},
    {"\x1bOd", pc::extendedKey(115)},
    {"\x1b[1;2P", pc::extendedKey(84)},
    {"\x1b[23~", pc::extendedKey(133)},
    {"\x1b[Z", pc::extendedKey(15)},
    {"\x1b[7^", pc::extendedKey(119)},
    {"\x7f", pc::asciiKey(8)},
    {"\n", pc::asciiKey(13)},
    {"", pc::extendedKey(3)},  // the NUL byte
};

struct Typed {
    KeyEvent key;
    bool pasted;
};

// What a UTF-8 terminal sends for a character typed or pasted: the byte, or
// the code page 437 glyph in UTF-8.
std::string sent(std::uint8_t b) {
    std::string bytes;
    if (b < 128)
        bytes = std::string(1, static_cast<char>(b));
    else
        pc::appendUtf8(bytes, pc::cp437ToUnicode(b));
    return bytes;
}

// Keys as a terminal sends them: named keys, typed bytes, code page 437
// characters, Alt with a key, Esc followed by a pause, and pastes.
void typed(fuzzing::Input& in) {
    std::string all;
    std::vector<Typed> expected, got;
    pc::KeyDecoder d;
    // Takes every key there is, polls first: a poll never gets a pasted key.
    auto take = [&] {
        for (;;) {
            if (d.typedKeyReady()) {
                got.push_back({*d.nextTyped(), false});
            } else if (auto k = d.next()) {
                got.push_back({*k, true});
            } else {
                return;
            }
        }
    };
    while (!in.empty()) {
        const std::uint8_t t = in.byte();
        std::string bytes;
        std::vector<Typed> keys;
        bool pause = false;
        if (t == 27) {
            bytes = "\x1b";
            keys.push_back({pc::asciiKey(27), false});
            pause = true;
        } else if (t == 0) {
            const Named& n = named[in.below(std::size(named))];
            bytes = n.bytes;
            if (bytes.empty()) bytes.push_back('\0');
            keys.push_back({n.key, false});
        } else if (t == 1) {
            // Alt with a printable key.
            const auto c = static_cast<unsigned char>(33 + in.below(94));
            if (c == '[' || c == 'O') continue;  // they start sequences
            const auto alt = pc::altKey(c);
            if (!alt) continue;
            bytes = std::string("\x1b") + static_cast<char>(c);
            keys.push_back({*alt, false});
        } else if (t == 2) {
            // A paste of printable text, tabs and line ends.
            bytes = "\x1b[200~";
            for (unsigned n = in.below(12); n > 0; --n) {
                const std::uint8_t c = in.byte();
                if (c == '\r' || c == '\n') {
                    // A line feed right after a carriage return ends the same line.
                    if (c == '\r' || bytes.back() != '\r') keys.push_back({pc::asciiKey(13), true});
                    bytes += static_cast<char>(c);
                } else if (c == '\t' || (c >= 32 && c != 127)) {
                    bytes += sent(c);
                    keys.push_back({pc::asciiKey(c), true});
                }
            }
            bytes += "\x1b[201~";
        } else if (t < 128) {
            if (t == 10 || t == 127) continue;  // among the named keys
            bytes = sent(t);
            keys.push_back({pc::asciiKey(t), false});
        } else {
            bytes = sent(t);
            keys.push_back({pc::asciiKey(t), false});
        }
        all += bytes;
        expected.insert(expected.end(), keys.begin(), keys.end());
        // A terminal may deliver a key in parts.
        const std::size_t cut = in.below(static_cast<unsigned>(bytes.size()) + 1);
        d.feed(std::string_view(bytes).substr(0, cut));
        take();
        d.feed(std::string_view(bytes).substr(cut));
        take();
        if (pause) {
            d.flush();
            take();
        }
    }
    d.flush();
    take();
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i].key == expected[i].key && got[i].pasted == expected[i].pasted;
    auto list = [](const std::vector<Typed>& keys) {
        std::string s;
        for (const Typed& k : keys) s += describe({k.key}) + (k.pasted ? "p" : "");
        return s;
    };
    FUZZ_CHECK(
        same, "typed keys come out as typed, pasted ones only for blocking reads",
        fuzzing::escaped(all) + "\n got      " + list(got) + "\n expected " + list(expected));
}

// The byte of `cp` in a single-byte Latin set, or nothing.
std::optional<char> latinByte(pc::Charset charset, char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    for (int b = 0xA0; b < 0x100; ++b)
        if (pc::unicodeOfByte(charset, static_cast<unsigned char>(b)) == cp)
            return static_cast<char>(b);
    return std::nullopt;
}

// A name of printable code page characters, as a file on disk holds it in
// the set (UTF-8, Latin-1, Latin-9; the characters the set lacks left out):
// the listing shows exactly those characters, the keys a terminal of that
// set sends for them are those bytes, and the name typed so reaches the
// same name on disk.
void names(fuzzing::Input& in) {
    static constexpr pc::Charset charsets[] = {pc::Charset::utf8, pc::Charset::latin1,
                                               pc::Charset::latin9};
    const pc::Charset charset = charsets[in.below(std::size(charsets))];
    std::string codePage, onDisk, sentBytes;
    for (const char c : in.rest()) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 32 || b == 127) continue;  // keys of their own, not characters
        const char32_t cp = pc::cp437ToUnicode(b);
        std::string bytes;
        if (charset == pc::Charset::utf8) {
            bytes = sent(b);
        } else if (const auto byte = latinByte(charset, cp)) {
            bytes = std::string(1, *byte);
        } else {
            continue;
        }
        codePage += c;
        onDisk += bytes;
        sentBytes += bytes;
    }
    const std::string shown =
        "charset " + std::to_string(static_cast<int>(charset)) + ": " + fuzzing::escaped(onDisk);
    FUZZ_CHECK(pc::fs::nameToCodePage(onDisk, charset) == codePage,
               "the listing shows the name's characters", shown);
    pc::KeyDecoder d(charset);
    d.feed(sentBytes);
    d.flush();
    std::string typedName;
    while (auto k = d.next()) typedName += static_cast<char>(k->ascii);
    FUZZ_CHECK(typedName == codePage, "the name's characters are typed as its listing shows them",
               shown + "\n typed " + fuzzing::escaped(typedName));
    FUZZ_CHECK(pc::fs::nameFromCodePage(typedName, charset) == onDisk,
               "the typed name is the name on disk", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    const std::uint8_t mode = in.byte();
    if (mode & 1)
        typed(in);
    else if ((mode & 7) == 6)
        names(in);
    else
        arbitrary(in);
    return 0;
}
