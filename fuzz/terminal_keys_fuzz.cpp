// The terminal's key decoder. On arbitrary bytes: every key is a PC key (an
// ASCII byte, or 0 and a scan code the PC keyboard has), how the bytes are
// split across reads changes nothing, and nothing stays buffered once the
// bytes are taken as typed. On what terminals send for typed keys, named
// keys and code page 437 characters in UTF-8: exactly those keys.
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "platform/cp437.hpp"
#include "platform/terminal_keys.hpp"

namespace {

using pc::KeyEvent;

std::string describe(const std::vector<KeyEvent>& keys) {
    std::string s;
    for (const KeyEvent& k : keys) s += "(" + std::to_string(k.ascii) + "," + std::to_string(k.scan) + ")";
    return s;
}

const std::set<int>& pcScanCodes() {
    static const std::set<int> codes = [] {
        std::set<int> s = {3,   15,  71,  72,  73,  75,  77,  79,  80,  81,  82,  83,  115,
                           116, 117, 118, 119, 132, 133, 134, 135, 136, 137, 138, 139, 140,
                           141, 145, 146, 147};
        for (int c = 59; c <= 68; ++c) s.insert(c);   // F1-F10
        for (int c = 84; c <= 113; ++c) s.insert(c);  // with Shift, Ctrl, Alt
        return s;
    }();
    return codes;
}

void drain(pc::KeyDecoder& d, std::vector<KeyEvent>& keys) {
    while (auto k = d.next()) keys.push_back(*k);
}

// Arbitrary bytes, fed in one read and in the pieces the input chooses.
void arbitrary(fuzzing::Input& in) {
    const std::string cuts = in.take(in.below(16));
    const std::string bytes = in.rest();

    std::vector<KeyEvent> whole;
    pc::KeyDecoder one;
    one.feed(bytes);
    drain(one, whole);
    one.flush();
    drain(one, whole);
    FUZZ_CHECK(!one.incomplete(), "nothing stays buffered after a flush", fuzzing::escaped(bytes));

    std::vector<KeyEvent> pieces;
    pc::KeyDecoder d;
    std::size_t at = 0;
    for (const char c : cuts) {
        const std::size_t n = static_cast<unsigned char>(c) % 9;
        d.feed(std::string_view(bytes).substr(std::min(at, bytes.size()), n));
        at += n;
        drain(d, pieces);
    }
    if (at < bytes.size()) {
        for (; at < bytes.size(); ++at) {
            d.feed(std::string_view(bytes).substr(at, 1));
            drain(d, pieces);
        }
    }
    d.flush();
    drain(d, pieces);
    FUZZ_CHECK(pieces == whole, "the keys do not depend on how the bytes were read",
                   fuzzing::escaped(bytes) + "\n whole  " + describe(whole) + "\n pieces " +
                       describe(pieces));

    FUZZ_CHECK(whole.size() <= bytes.size(), "at most one key per byte", fuzzing::escaped(bytes));
    for (const KeyEvent& k : whole) {
        const bool ok = k.ascii != 0 ? k.scan == 0 && k.ascii != 10 && k.ascii != 127
                                     : pcScanCodes().count(k.scan) == 1;
        FUZZ_CHECK(ok, "every key is a key of the PC keyboard",
                       fuzzing::escaped(bytes) + "\n " + describe({k}));
    }
}

struct Named {
    const char* bytes;
    KeyEvent key;
};

const Named named[] = {
    {"\x1b[A", pc::extendedKey(72)},   {"\x1bOB", pc::extendedKey(80)},
    {"\x1b[C", pc::extendedKey(77)},   {"\x1bOD", pc::extendedKey(75)},
    {"\x1b[H", pc::extendedKey(71)},   {"\x1b[4~", pc::extendedKey(79)},
    {"\x1b[2~", pc::extendedKey(82)},  {"\x1b[3~", pc::extendedKey(83)},
    {"\x1b[5~", pc::extendedKey(73)},  {"\x1b[6~", pc::extendedKey(81)},
    {"\x1bOP", pc::extendedKey(59)},   {"\x1b[15~", pc::extendedKey(63)},
    {"\x1b[21~", pc::extendedKey(68)}, {"\x1b[[C", pc::extendedKey(61)},
    {"\x1b[1;5D", pc::extendedKey(115)}, {"\x1b[1;5C", pc::extendedKey(116)},
    {"\x1bOd", pc::extendedKey(115)},  {"\x1b[1;2P", pc::extendedKey(84)},
    {"\x1b[23~", pc::extendedKey(133)}, {"\x1b[Z", pc::extendedKey(15)},
    {"\x1b[7^", pc::extendedKey(119)}, {"\x7f", pc::asciiKey(8)},
    {"\n", pc::asciiKey(13)},          {"", pc::extendedKey(3)},  // the NUL byte
};

// Keys as a terminal sends them: named keys, typed bytes, code page 437
// characters in UTF-8, and Esc followed by a pause.
void typed(fuzzing::Input& in) {
    std::string all;
    std::vector<KeyEvent> expected, got;
    pc::KeyDecoder d;
    while (!in.empty()) {
        const std::uint8_t t = in.byte();
        std::string bytes;
        KeyEvent key;
        bool pause = false;
        if (t == 27) {
            bytes = "\x1b";
            key = pc::asciiKey(27);
            pause = true;
        } else if (t == 0) {
            const Named& n = named[in.below(std::size(named))];
            bytes = n.bytes;
            if (bytes.empty()) bytes.push_back('\0');  // Ctrl-@
            key = n.key;
        } else if (t < 128) {
            if (t == 10 || t == 127) continue;  // among the named keys
            bytes = std::string(1, static_cast<char>(t));
            key = pc::asciiKey(t);
        } else {
            pc::appendUtf8(bytes, pc::cp437ToUnicode(t));
            key = pc::asciiKey(t);
        }
        all += bytes;
        expected.push_back(key);
        // A terminal may deliver a key in parts.
        const std::size_t cut = in.below(static_cast<unsigned>(bytes.size()) + 1);
        d.feed(std::string_view(bytes).substr(0, cut));
        drain(d, got);
        d.feed(std::string_view(bytes).substr(cut));
        drain(d, got);
        if (pause) {
            d.flush();
            drain(d, got);
        }
    }
    d.flush();
    drain(d, got);
    FUZZ_CHECK(got == expected, "typed keys come out as typed",
                   fuzzing::escaped(all) + "\n got      " + describe(got) + "\n expected " +
                       describe(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    if (in.flag())
        typed(in);
    else
        arbitrary(in);
    return 0;
}
