#include "platform/terminal/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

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
    d.flush();
    for (const auto& k : decodeAll(d)) keys.push_back(k);
    return keys;
}

struct Case {
    const char* bytes;
    KeyEvent key;
    const char* what;
};

// Each case's bytes give exactly its one key.
template <std::size_t N>
void expectEachGivesItsKey(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        const auto keys = decode(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0], c.key) << c.what << ": got (" << int(keys[0].ascii) << ", "
                                  << int(keys[0].scan) << ")";
    }
}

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
    expectEachGivesItsKey(cases);
}

TEST(KeyDecoder, UnknownSequencesAndCharactersAreDropped) {
    EXPECT_EQ(decode("\x1b[200~x"), std::vector<KeyEvent>{asciiKey('x')});
    EXPECT_EQ(decode("\x1b[?1;2cx"), std::vector<KeyEvent>{asciiKey('x')});
    EXPECT_EQ(decode("\xe4\xb8\xadx"), std::vector<KeyEvent>{asciiKey('x')});  // no such glyph
    EXPECT_EQ(decode("\x80x"), std::vector<KeyEvent>{asciiKey('x')});          // stray byte
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyWhenNothingFollows) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_FALSE(d.next());
    EXPECT_TRUE(d.incomplete());
    d.flush();
    EXPECT_EQ(d.next(), asciiKey(27));
    EXPECT_FALSE(d.incomplete());

    // ESC at once followed by a key that is no sequence is Alt with it.
    EXPECT_EQ(decode("\x1bx"), std::vector<KeyEvent>{extendedKey(45)});
    EXPECT_EQ(decode("\x1b\x1b"), (std::vector<KeyEvent>{asciiKey(27), asciiKey(27)}));
    // ESC [ and ESC O with nothing after them in time: Alt-[ and Alt-O.
    EXPECT_EQ(decode("\x1b["), std::vector<KeyEvent>{extendedKey(26)});
    EXPECT_EQ(decode("\x1bO"), std::vector<KeyEvent>{extendedKey(24)});
    // A sequence cut short by the wait is dropped, not typed as characters.
    EXPECT_EQ(decode("\x1b[1;5"), std::vector<KeyEvent>{});
    // Several keys in one read.
    EXPECT_EQ(decode("\x1b[Dab\x1b[20~\r"),
              (std::vector<KeyEvent>{extendedKey(scan::Left), asciiKey('a'), asciiKey('b'),
                                     extendedKey(scan::F9), asciiKey(13)}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
    const std::string sequences[] = {"\x1b[1;5D", "\x1b[20~", "\x1bOP", "\x1b[[E", "\xe2\x95\x94"};
    const KeyEvent expected[] = {extendedKey(scan::CtrlLeft), extendedKey(scan::F9),
                                 extendedKey(scan::F1), extendedKey(scan::F5), asciiKey(201)};
    for (std::size_t s = 0; s < std::size(sequences); ++s) {
        const std::string& seq = sequences[s];
        for (std::size_t cut = 1; cut < seq.size(); ++cut) {
            KeyDecoder d;
            d.feed(seq.substr(0, cut));
            EXPECT_FALSE(d.next()) << s << " cut " << cut;
            d.feed(seq.substr(cut));
            EXPECT_EQ(d.next(), expected[s]) << s << " cut " << cut;
            EXPECT_FALSE(d.next());
            EXPECT_FALSE(d.incomplete());
        }
    }
}

// Everything decoded from these bytes in a character set, flushed at the end.
std::vector<KeyEvent> decodeIn(Charset charset, const std::string& bytes) {
    KeyDecoder d(charset);
    d.feed(bytes);
    auto keys = decodeAll(d);
    d.flush();
    for (const auto& k : decodeAll(d)) keys.push_back(k);
    return keys;
}

TEST(KeyDecoder, AltKeysAreThePcAltKeys) {
    // clang-format off
    const Case cases[] = {
        {"\x1bx", extendedKey(45), "Alt-X"},
        {"\x1bX", extendedKey(45), "Alt-Shift-X is Alt-X"},
        {"\x1bq", extendedKey(16), "Alt-Q, first of its row"},
        {"\x1bp", extendedKey(25), "Alt-P"},
        {"\x1b" "a", extendedKey(30), "Alt-A"},
        {"\x1bl", extendedKey(38), "Alt-L"},
        {"\x1bz", extendedKey(44), "Alt-Z"},
        {"\x1bm", extendedKey(50), "Alt-M"},
        {"\x1b" "1", extendedKey(120), "Alt-1"},
        {"\x1b" "0", extendedKey(129), "Alt-0"},
        {"\x1b-", extendedKey(130), "Alt-minus"},
        {"\x1b=", extendedKey(131), "Alt-equals"},
        {"\x1b!", extendedKey(120), "Alt-Shift-1"},
        {"\x1b[", extendedKey(26), "Alt-[ alone"},
        {"\x1b;", extendedKey(39), "Alt-semicolon"},
        {"\x1b/", extendedKey(53), "Alt-slash"},
        {"\x1b\r", extendedKey(28), "Alt-Enter"},
        {"\x1b\x7f", extendedKey(14), "Alt-Backspace"},
        {"\x1b\t", extendedKey(165), "Alt-Tab"},
        {"\x1b ", asciiKey(' '), "Alt-Space types a blank"},
        // rxvt: ESC before the sequence of the key.
        {"\x1b\x1b[A", extendedKey(scan::Up), "rxvt Alt-Up"},
        {"\x1b\x1bOP", extendedKey(104), "rxvt Alt-F1"},
        {"\x1b\x1b[21~", extendedKey(113), "rxvt Alt-F10"},
        {"\x1b[1;3P", extendedKey(104), "xterm Alt-F1"},
        // The 8-bit (meta) form: the key's byte with bit 7 set, no UTF-8.
        {"\xf8", extendedKey(45), "meta x"},
        {"\xe1", extendedKey(30), "meta a, a UTF-8 lead with nothing after it"},
        {"\xb1", extendedKey(120), "meta 1, a stray continuation byte"},
        {"\x8d", extendedKey(28), "meta Enter"},
    };
    // clang-format on
    expectEachGivesItsKey(cases);
    // Alt with a key the PC has no Alt key for is dropped, never Esc.
    EXPECT_EQ(decode("\x1b\x01y"), std::vector<KeyEvent>{asciiKey('y')});
    EXPECT_EQ(decode("\x1b\xc3\xa9y"), std::vector<KeyEvent>{asciiKey('y')});
    // A meta byte then a plain key.
    EXPECT_EQ(decode("\xe1"
                     "b"),
              (std::vector<KeyEvent>{extendedKey(30), asciiKey('b')}));
    // ESC ESC then a key: the Esc key, then Alt with that key.
    EXPECT_EQ(decode("\x1b\x1bx"), (std::vector<KeyEvent>{asciiKey(27), extendedKey(45)}));
    // The meta byte waits for the escape wait like ESC: it may be a lead byte.
    KeyDecoder d;
    d.feed("\xe2");
    EXPECT_FALSE(d.next());
    EXPECT_TRUE(d.incomplete());
    d.feed("\x95\x94");
    EXPECT_EQ(d.next(), asciiKey(201));
}

TEST(KeyDecoder, BytesAboveAsciiAreReadInTheLocalesCharacterSet) {
    struct SetCase {
        Charset charset;
        const char* bytes;
        std::vector<KeyEvent> keys;
        const char* what;
    };
    const SetCase cases[] = {
        {Charset::latin1, "\xe9", {asciiKey(130)}, "Latin-1 e acute"},
        {Charset::latin1, "\xc4\xfc", {asciiKey(142), asciiKey(129)}, "Latin-1 A and u umlaut"},
        {Charset::latin1, "\xbc", {asciiKey(172)}, "Latin-1 one quarter"},
        {Charset::latin1, "\xa0", {asciiKey(255)}, "Latin-1 no-break space"},
        {Charset::latin1, "\xf8\x80\x9bx", {asciiKey('x')}, "no o slash in code page 437; C1"},
        {Charset::latin1, "\x1b\xe9x", {asciiKey('x')}, "Alt with e acute: no such key"},
        {Charset::latin9, "\xbc\xa4\xe9", {asciiKey(130)}, "Latin-9 OE and euro sign"},
        {Charset::ascii, "\xf8", {extendedKey(45)}, "ASCII: meta x"},
        {Charset::ascii, "\xc3\xa9x", {asciiKey('x')}, "ASCII locale, UTF-8 terminal: ignored"},
        {Charset::ascii, "\x1bx", {extendedKey(45)}, "ASCII: ESC x"},
        {Charset::other, "\xe9\xf8x", {asciiKey('x')}, "another set: not typed"},
        {Charset::utf8, "\xc3\xa9", {asciiKey(130)}, "UTF-8 e acute"},
        {Charset::utf8, "\xe2\x82\xacx", {asciiKey('x')}, "euro sign: dropped whole, no Alt keys"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeIn(c.charset, c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, APasteIsTextAndOnlyForBlockingReads) {
    KeyDecoder d;
    d.feed("\x1b[200~ab\x1b[Dc\r\nd\n\te\x01\xc3\xa9\x1b[201~x");
    // A poll finds nothing while the paste is unread, not even the key
    // typed after it.
    EXPECT_FALSE(d.typedKeyReady());
    EXPECT_FALSE(d.nextTyped());
    std::vector<KeyEvent> pasted;
    while (!d.typedKeyReady()) {
        const auto k = d.next();
        ASSERT_TRUE(k);
        pasted.push_back(*k);
    }
    // ESC and other control bytes of the text are dropped, CR LF is one line
    // end, a lone LF one too.
    const std::vector<KeyEvent> expected = {
        asciiKey('a'), asciiKey('b'), asciiKey('['), asciiKey('D'), asciiKey('c'), asciiKey(13),
        asciiKey('d'), asciiKey(13),  asciiKey(9),   asciiKey('e'), asciiKey(130)};
    EXPECT_EQ(pasted, expected);
    EXPECT_EQ(d.nextTyped(), asciiKey('x'));
    EXPECT_FALSE(d.next());
    EXPECT_FALSE(d.incomplete());

    // An ESC typed behind an unread paste is timed only once the paste is
    // read; once its wait is over it needs no more.
    d.feed("\x1b[200~p\x1b[201~\x1b");
    EXPECT_FALSE(d.nextTyped());
    EXPECT_FALSE(d.incomplete());
    EXPECT_EQ(d.next(), asciiKey('p'));
    EXPECT_FALSE(d.nextTyped());
    EXPECT_TRUE(d.incomplete());
    d.flush();
    EXPECT_FALSE(d.incomplete());
    EXPECT_EQ(d.nextTyped(), asciiKey(27));
}

// A terminal that does not bracket a paste sends its text as if typed, but
// all at once: three or more characters in one read are such a paste.
TEST(KeyDecoder, CharactersThatArriveTogetherAreAPaste) {
    struct Case {
        std::vector<std::string> reads;  // what each read of the terminal gave
        std::vector<KeyEvent> keys;      // what the decoder makes of them
        std::vector<bool> pasted;        // and which of those a poll does not see
        const char* what;
    };
    const KeyEvent up = extendedKey(scan::Up), cr = asciiKey(13);
    const auto a = asciiKey('a'), b = asciiKey('b'), c = asciiKey('c');
    // clang-format off
    const Case cases[] = {
        {{"abc"}, {a, b, c}, {true, true, true}, "three at once"},
        {{"ab"}, {a, b}, {false, false}, "two may be typed"},
        {{"a", "b", "c"}, {a, b, c}, {false, false, false}, "one read each: typed"},
        {{"\x1b[A\x1b[A\x1b[A"}, {up, up, up}, {false, false, false},
         "the sequences of keys are no characters"},
        {{"a\x1b[Ab"}, {a, up, b}, {false, false, false}, "two characters and a key"},
        {{"ab\r\nc\x01\x1b[D"}, {a, b, cr, c, asciiKey('['), asciiKey('D')},
         {true, true, true, true, true, true}, "as a bracketed paste: CR LF one line end, no ESC"},
        {{"h\xc3\xa9\xc3"}, {asciiKey('h'), asciiKey(130)}, {false, false},
         "UTF-8 characters count, one cut short does not"},
        {{"h\xc3\xa9!\xc3"}, {asciiKey('h'), asciiKey(130), asciiKey('!')}, {true, true, true},
         "... and waits"},
        {{"abc\xc3", "\xa9"}, {a, b, c, asciiKey(130)}, {true, true, true, true},
         "the rest of a character cut short belongs to its paste"},
        {{"abc\r", "\nabc"}, {a, b, c, cr, a, b, c}, {true, true, true, true, true, true, true},
         "CR LF across two reads of a paste"},
        {{"x", "abc", "y"}, {asciiKey('x'), a, b, c, asciiKey('y')},
         {false, true, true, true, false}, "typed keys before and after a paste stay typed"},
        {{"\x1b[200~abc\x1b[201~z"}, {a, b, c, asciiKey('z')}, {true, true, true, false},
         "a bracketed paste is its own"},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KeyDecoder d;
        for (const std::string& bytes : k.reads) d.feedRead(bytes);
        std::vector<KeyEvent> keys;
        std::vector<bool> pasted;
        for (;;) {
            const bool typed = d.typedKeyReady();
            const auto key = d.next();
            if (!key) break;
            keys.push_back(*key);
            pasted.push_back(!typed);
        }
        EXPECT_EQ(keys, k.keys);
        EXPECT_EQ(pasted, k.pasted);
    }
}

TEST(KeyDecoder, APasteEndSplitAcrossReadsNeedsNoEscapeWait) {
    const std::string paste = "\x1b[200~ok\x1b[201~";
    for (std::size_t cut = 1; cut < paste.size(); ++cut) {
        KeyDecoder d;
        d.feed(paste.substr(0, cut));
        std::vector<KeyEvent> keys;
        while (auto k = d.next()) keys.push_back(*k);
        // Inside the paste the end marker will come: no timing needed.
        if (cut > 6) {
            EXPECT_FALSE(d.incomplete()) << cut;
        }
        d.feed(paste.substr(cut) + "z");
        while (!d.typedKeyReady()) {
            const auto k = d.next();
            ASSERT_TRUE(k) << cut;
            keys.push_back(*k);
        }
        EXPECT_EQ(keys, (std::vector<KeyEvent>{asciiKey('o'), asciiKey('k')})) << cut;
        EXPECT_EQ(d.nextTyped(), asciiKey('z')) << cut;
    }
    // In an ASCII locale a paste keeps its ASCII and drops the rest.
    EXPECT_EQ(decodeIn(Charset::ascii,
                       "\x1b[200~\xc3\xa9\xf8"
                       "a\x1b[201~"),
              std::vector<KeyEvent>{asciiKey('a')});
    EXPECT_EQ(decodeIn(Charset::latin1, "\x1b[200~\xe9\x1b[201~"),
              std::vector<KeyEvent>{asciiKey(130)});
}

// Bytes that come while keys of earlier reads are still untaken join them,
// however many were taken and wherever the read cut a sequence.
TEST(KeyDecoder, ReadsThatComeWhileKeysAreLeftJoinThem) {
    const std::string bytes =
        "ab\x1b[1;5Dc\x1b[200~de\xe2\x95\x94"
        "f\r\ng\x1b[201~h\x1bOPij";
    const std::vector<KeyEvent> whole = decode(bytes);
    ASSERT_EQ(whole.size(), 14u);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        for (std::size_t taken = 0; taken <= whole.size(); ++taken) {
            KeyDecoder d;
            d.feed(bytes.substr(0, cut));
            std::vector<KeyEvent> keys;
            while (keys.size() < taken)
                if (auto k = d.next())
                    keys.push_back(*k);
                else
                    break;
            d.feed(bytes.substr(cut));
            for (const auto& k : decodeAll(d)) keys.push_back(k);
            d.flush();
            for (const auto& k : decodeAll(d)) keys.push_back(k);
            EXPECT_EQ(keys, whole) << "cut " << cut << ", " << taken << " taken";
            EXPECT_TRUE(d.holdsNothing());
        }
}

TEST(KeyDecoder, ReverseCodePageLookup) {
    EXPECT_EQ(cp437FromUnicode(U'\u2554'), std::optional<std::uint8_t>(201));
    EXPECT_EQ(cp437FromUnicode(U'\u00A0'), std::optional<std::uint8_t>(255));
    EXPECT_EQ(cp437FromUnicode(U'\u00FC'), std::optional<std::uint8_t>(129));
    EXPECT_FALSE(cp437FromUnicode(U'A'));
    EXPECT_FALSE(cp437FromUnicode(U'\u4E2D'));
}

}  // namespace
}  // namespace pc
