/*
 * Feeds byte strings to KeyDecoder and compares the PC keys that come out, then checks
 * cp437FromUnicode by itself. Many of the checks go through decode(), which feeds a whole string,
 * drains the decoder, flushes it and drains it again. The tests of a lone ESC and of split
 * sequences also drive a decoder by hand, because they must see what next() and incomplete() say
 * between those steps. Each decoder is built fresh, so no buffered byte or flush carries over from
 * one input to another.
 */
#include "platform/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// Stops at the first empty next(), which can also mean an unfinished sequence, so bytes may remain
// in the decoder. It is taken by reference so that the caller can flush and drain the same one
// again.
std::vector<KeyEvent> decodeAll(KeyDecoder& d) {
    std::vector<KeyEvent> keys;
    while (auto k = d.next()) keys.push_back(*k);
    return keys;
}

// Everything the decoder makes of these bytes, as if typed in one go and
// then nothing more came.
std::vector<KeyEvent> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    auto keys = decodeAll(d);
    // Only what the first drain left is affected: "\x1b[" gives nothing before this call, then Esc
    // and '['. The joined result does not tell which keys needed the flush.
    d.flush();
    for (const auto& k : decodeAll(d)) keys.push_back(k);
    return keys;
}

struct Case {
    // Becomes a std::string in decode() and so ends at the first NUL: a row cannot hold a zero
    // byte. A hex escape also runs on through following hex digits, so ESC before a letter from a
    // to f needs a split literal.
    const char* bytes;
    KeyEvent key;
    const char* what;
};

TEST(KeyDecoder, SequenceVariantsOfTheTerminalsGiveThePcKey) {
    const Case cases[] = {
        // Cursor keys, normal (CSI) and application (SS3) mode.
        {"\x1b[A", extendedKey(scan::Up), "CSI A"},
        {"\x1bOA", extendedKey(scan::Up), "SS3 A"},
        {"\x1b[B", extendedKey(scan::Down), "CSI B"},
        {"\x1bOB", extendedKey(scan::Down), "SS3 B"},
        {"\x1b[C", extendedKey(scan::Right), "CSI C"},
        {"\x1bOC", extendedKey(scan::Right), "SS3 C"},
        {"\x1b[D", extendedKey(scan::Left), "CSI D"},
        {"\x1bOD", extendedKey(scan::Left), "SS3 D"},
        // Home and End: xterm, VTE, tmux, rxvt, Linux console.
        {"\x1b[H", extendedKey(scan::Home), "CSI H"},
        {"\x1bOH", extendedKey(scan::Home), "SS3 H"},
        {"\x1b[1~", extendedKey(scan::Home), "CSI 1~ (tmux, Linux)"},
        {"\x1b[7~", extendedKey(scan::Home), "CSI 7~ (rxvt)"},
        {"\x1b[F", extendedKey(scan::End), "CSI F"},
        {"\x1bOF", extendedKey(scan::End), "SS3 F"},
        {"\x1b[4~", extendedKey(scan::End), "CSI 4~"},
        {"\x1b[8~", extendedKey(scan::End), "CSI 8~ (rxvt)"},
        {"\x1b[2~", extendedKey(scan::Ins), "Ins"},
        {"\x1b[3~", extendedKey(scan::Del), "Del"},
        {"\x1b[5~", extendedKey(scan::PgUp), "PgUp"},
        {"\x1b[6~", extendedKey(scan::PgDn), "PgDn"},
        // Function keys.
        {"\x1bOP", extendedKey(scan::F1), "SS3 P"},
        {"\x1bOQ", extendedKey(scan::F2), "SS3 Q"},
        {"\x1bOR", extendedKey(scan::F3), "SS3 R"},
        {"\x1bOS", extendedKey(scan::F4), "SS3 S"},
        {"\x1b[11~", extendedKey(scan::F1), "CSI 11~ (rxvt)"},
        {"\x1b[12~", extendedKey(scan::F2), "CSI 12~"},
        {"\x1b[13~", extendedKey(scan::F3), "CSI 13~"},
        {"\x1b[14~", extendedKey(scan::F4), "CSI 14~"},
        {"\x1b[15~", extendedKey(scan::F5), "CSI 15~"},
        {"\x1b[17~", extendedKey(scan::F6), "CSI 17~"},
        {"\x1b[18~", extendedKey(scan::F7), "CSI 18~"},
        {"\x1b[19~", extendedKey(scan::F8), "CSI 19~"},
        {"\x1b[20~", extendedKey(scan::F9), "CSI 20~"},
        {"\x1b[21~", extendedKey(scan::F10), "CSI 21~"},
        {"\x1b[[A", extendedKey(scan::F1), "Linux console F1"},
        {"\x1b[[B", extendedKey(scan::F2), "Linux console F2"},
        {"\x1b[[C", extendedKey(scan::F3), "Linux console F3"},
        {"\x1b[[D", extendedKey(scan::F4), "Linux console F4"},
        {"\x1b[[E", extendedKey(scan::F5), "Linux console F5"},
        {"\x1b[1;2P", extendedKey(84), "Shift-F1"},
        {"\x1b[23~", extendedKey(133), "F11"},
        // Ctrl-arrows.
        {"\x1b[1;5D", extendedKey(scan::CtrlLeft), "xterm Ctrl-Left"},
        {"\x1b[1;5C", extendedKey(scan::CtrlRight), "xterm Ctrl-Right"},
        {"\x1b[5D", extendedKey(scan::CtrlLeft), "old xterm Ctrl-Left"},
        {"\x1b[5C", extendedKey(scan::CtrlRight), "old xterm Ctrl-Right"},
        {"\x1bO5D", extendedKey(scan::CtrlLeft), "SS3 5 D"},
        {"\x1bOd", extendedKey(scan::CtrlLeft), "rxvt Ctrl-Left"},
        {"\x1bOc", extendedKey(scan::CtrlRight), "rxvt Ctrl-Right"},
        {"\x1b[1;2D", extendedKey(scan::Left), "Shift-Left is Left"},
        {"\x1b[d", extendedKey(scan::Left), "rxvt Shift-Left is Left"},
        {"\x1b[1;5H", extendedKey(119), "Ctrl-Home"},
        {"\x1b[7^", extendedKey(119), "rxvt Ctrl-Home"},
        {"\x1b[Z", extendedKey(15), "Shift-Tab"},
        // Plain bytes.
        {"\r", asciiKey(13), "Enter (CR)"},
        {"\n", asciiKey(13), "Enter (LF)"},
        {"\x7f", asciiKey(8), "Backspace (DEL)"},
        {"\x08", asciiKey(8), "Backspace (BS)"},
        {"\t", asciiKey(9), "Tab"},
        {"a", asciiKey('a'), "letter"},
        {"\x03", asciiKey(3), "Ctrl-C as a byte"},
        {"\xc3\xa9", asciiKey(130), "UTF-8 e acute"},
        {"\xe2\x95\x94", asciiKey(201), "UTF-8 box corner"},
    };
    for (const auto& c : cases) {
        const auto keys = decode(c.bytes);
        // Must be an ASSERT: keys[0] below needs an element. A count above one means that part of
        // a sequence leaked out as separate keys. A failure here ends the test, so later rows are
        // not tried.
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0], c.key) << c.what << ": got (" << int(keys[0].ascii) << ", "
                                  << int(keys[0].scan) << ")";
    }
}

// The x after each input shows that the decoder is in step again: dropping too little would leave
// extra keys, dropping too much would lose the x.
TEST(KeyDecoder, UnknownSequencesAndCharactersAreDropped) {
    EXPECT_EQ(decode("\x1b[200~x"), std::vector<KeyEvent>{asciiKey('x')});
    EXPECT_EQ(decode("\x1b[?1;2cx"), std::vector<KeyEvent>{asciiKey('x')});
    // The bytes are one whole character, U+4E2D, for which cp437FromUnicode has no byte; all three
    // must go together.
    EXPECT_EQ(decode("\xe4\xb8\xadx"), std::vector<KeyEvent>{asciiKey('x')});  // no such glyph
    // 0x80 is a UTF-8 continuation byte with no lead byte before it, so it must neither wait for
    // more nor take the x with it.
    EXPECT_EQ(decode("\x80x"), std::vector<KeyEvent>{asciiKey('x')});          // stray byte
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyWhenNothingFollows) {
    KeyDecoder d;
    d.feed("\x1b");
    // ESC may still begin a sequence, so no key comes yet; incomplete() tells the caller that
    // there is something to time.
    EXPECT_FALSE(d.next());
    EXPECT_TRUE(d.incomplete());
    d.flush();
    EXPECT_EQ(d.next(), asciiKey(27));
    EXPECT_FALSE(d.incomplete());

    // ESC then a key that is no sequence: both keys at once.
    EXPECT_EQ(decode("\x1bx"), (std::vector<KeyEvent>{asciiKey(27), asciiKey('x')}));
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<KeyEvent>{asciiKey(27), asciiKey(27)}));
    // ESC [ with nothing after it in time: Esc and '['.
    EXPECT_EQ(decode("\x1b["), (std::vector<KeyEvent>{asciiKey(27), asciiKey('[')}));
    // Several keys in one read.
    EXPECT_EQ(decode("\x1b[Dab\x1b[20~\r"),
              (std::vector<KeyEvent>{extendedKey(scan::Left), asciiKey('a'), asciiKey('b'),
                                     extendedKey(scan::F9), asciiKey(13)}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
    const std::string sequences[] = {"\x1b[1;5D", "\x1b[20~", "\x1bOP", "\x1b[[E",
                                     "\xe2\x95\x94"};
    // Paired with sequences by index, and the loop takes its bound from sequences alone: a new
    // entry there needs its key at the same place here.
    const KeyEvent expected[] = {extendedKey(scan::CtrlLeft), extendedKey(scan::F9),
                                 extendedKey(scan::F1), extendedKey(scan::F5), asciiKey(201)};
    for (std::size_t s = 0; s < std::size(sequences); ++s) {
        const std::string& seq = sequences[s];
        // Both pieces are non-empty at every cut: the six bytes of "\x1b[1;5D" are cut after 1 to
        // 5 bytes, the three of the box corner after 1 and 2.
        for (std::size_t cut = 1; cut < seq.size(); ++cut) {
            KeyDecoder d;
            d.feed(seq.substr(0, cut));
            // Nothing is flushed here, so a start must be held back. "\x1b[[E" cut at 3 is the
            // subtle one: the second '[' could pass for the final byte of a CSI sequence, yet the
            // decoder must wait for the E.
            EXPECT_FALSE(d.next()) << s << " cut " << cut;
            d.feed(seq.substr(cut));
            EXPECT_EQ(d.next(), expected[s]) << s << " cut " << cut;
            EXPECT_FALSE(d.next());
            EXPECT_FALSE(d.incomplete());
        }
    }
}

TEST(KeyDecoder, ReverseCodePageLookup) {
    EXPECT_EQ(cp437FromUnicode(U'\u2554'), std::optional<std::uint8_t>(201));
    EXPECT_EQ(cp437FromUnicode(U'\u00A0'), std::optional<std::uint8_t>(255));
    EXPECT_EQ(cp437FromUnicode(U'\u00FC'), std::optional<std::uint8_t>(129));
    // Code page 437 does have 'A', as byte 65, but the lookup covers only 128 to 255, so callers
    // must deal with ASCII before asking.
    EXPECT_FALSE(cp437FromUnicode(U'A'));
    EXPECT_FALSE(cp437FromUnicode(U'\u4E2D'));
}

}  // namespace
}  // namespace pc
