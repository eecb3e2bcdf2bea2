/*
 * Checks the charset functions against tables of expected results: codeset names to sets, the
 * environment to a set, code points to terminal glyphs, and typed bytes back to code points. The
 * locale test changes LC_ALL for the whole process through a scoped helper, which puts the old
 * state back after each case. A sweep over bytes 1 to 255 backs the hand-picked glyph rows with
 * rules that must hold across the code page.
 */
#include "platform/model/charset.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/model/cp437.hpp"

namespace pc {
namespace {

TEST(Charset, CodesetNamesOfTheLocales) {
    // clang-format off
    const std::pair<const char*, Charset> cases[] = {
        {"UTF-8", Charset::utf8},          {"utf8", Charset::utf8},
        {"ISO-8859-1", Charset::latin1},   {"ISO8859-1", Charset::latin1},
        {"CP1252", Charset::latin1},       {"ISO-8859-15", Charset::latin9},
        {"ANSI_X3.4-1968", Charset::ascii}, {"US-ASCII", Charset::ascii},
        {"KOI8-R", Charset::other},        {"ISO-8859-2", Charset::other},
    };
    // clang-format on
    for (const auto& [name, charset] : cases) EXPECT_EQ(charsetFromCodeset(name), charset) << name;
}

// Sets one variable for the life of the object.
struct EnvironmentVariable {
    EnvironmentVariable(const char* name, const char* value) : name(name) {
        // The old value is copied before setenv runs, since the pointer from getenv need not stay
        // valid once the variable changes.
        if (const char* old = std::getenv(name)) saved = old;
        ::setenv(name, value, 1);
    }
    ~EnvironmentVariable() {
        // An unset variable and an empty one are different states; the optional keeps them apart,
        // so a variable that was missing is removed again.
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* name;
    std::optional<std::string> saved;
};

TEST(Charset, TheLocaleOfTheEnvironmentAndTheProgramsOwnUntouched) {
    // With nullptr setlocale only reports the current locale. The answer is copied because a later
    // setlocale call may overwrite its buffer.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const std::pair<const char*, Charset> cases[] = {
        {"C", Charset::ascii},
        {"POSIX", Charset::ascii},
        {"C.UTF-8", Charset::utf8},
        // Not installed: the name tells.
        {"xx_YY.ISO-8859-15@euro", Charset::latin9},
        {"xx_YY.UTF-8", Charset::utf8},
    };
    for (const auto& [name, charset] : cases) {
        // LC_ALL outranks LC_CTYPE and LANG, so the case decides the result whatever the user's
        // environment holds.
        EnvironmentVariable all("LC_ALL", name);
        EXPECT_EQ(localeCharset(), charset) << name;
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << name;
    }
}

TEST(Charset, GlyphsInASingleByteSet) {
    struct Case {
        Charset charset;
        char32_t cp;
        TermGlyph glyph;
        const char* what;
    };
    const Case cases[] = {
        {Charset::latin1, U'A', {'A', false}, "ASCII as itself"},
        {Charset::latin1, U'\u00E9', {'\xE9', false}, "Latin-1 e acute"},
        {Charset::latin1, U'\u00BD', {'\xBD', false}, "Latin-1 one half"},
        {Charset::latin9, U'\u00BD', {'?', false}, "Latin-9 has no one half"},
        {Charset::latin1, U'\u00B1', {'\xB1', false}, "Latin-1 plus-minus"},
        {Charset::ascii, U'\u00B1', {'g', true}, "plus-minus of the line-drawing set"},
        {Charset::ascii, U'\u00E9', {'e', false}, "e acute as e"},
        {Charset::latin1, U'\u2554', {'l', true}, "double corner as a line corner"},
        {Charset::ascii, U'\u2550', {'q', true}, "double line"},
        {Charset::ascii, U'\u253C', {'n', true}, "crossing"},
        {Charset::ascii, U'\u2592', {'a', true}, "shade"},
        {Charset::ascii, U'\u2588', {'#', false}, "full block"},
        {Charset::ascii, U'\u263A', {'o', false}, "smiling face"},
        {Charset::ascii, U'\u2801', {'.', false}, "braille, one dot"},
        {Charset::ascii, U'\u28FF', {'#', false}, "braille, all dots"},
        {Charset::ascii, U'\u4E2D', {'?', false}, "anything else"},
    };
    for (const auto& c : cases) EXPECT_EQ(glyphIn(c.charset, c.cp), c.glyph) << c.what;
}

TEST(Charset, EveryCodePageGlyphHasAPrintableStandIn) {
    // Only these few have no look-alike in ASCII.
    const std::u32string question = U"\u2640\u2642\u266A\u266B\u00BF\u00BC\u00BD";
    for (int b = 1; b < 256; ++b) {
        const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(b));
        for (Charset charset : {Charset::ascii, Charset::latin1, Charset::latin9}) {
            const TermGlyph g = glyphIn(charset, cp);
            // Where char is signed, 0xE9 would compare as a negative number and fail the range
            // checks below.
            const auto byte = static_cast<unsigned char>(g.byte);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte >= 0xA0)) << b;
            // The byte '?' is exempt because its own glyph is rightly '?'.
            if (charset == Charset::ascii && b != '?' &&
                question.find(cp) == std::u32string::npos) {
                EXPECT_NE(g.byte, '?') << "byte " << b;
            }
            if (g.lineDrawing) {
                // The VT100 set has its drawing symbols in this range, such as 'q' (0x71) for a
                // horizontal line.
                EXPECT_TRUE(byte >= 0x60 && byte <= 0x7E) << b;
            }
        }
    }
}

TEST(Charset, TypedBytesOfASingleByteSet) {
    EXPECT_EQ(unicodeOfByte(Charset::latin1, 0xE9), std::optional<char32_t>(U'\u00E9'));
    // 0xA4 is one of the bytes where the Latin sets differ: the euro here, the currency sign in
    // Latin-1.
    EXPECT_EQ(unicodeOfByte(Charset::latin9, 0xA4), std::optional<char32_t>(U'\u20AC'));
    EXPECT_EQ(unicodeOfByte(Charset::latin9, 0xE9), std::optional<char32_t>(U'\u00E9'));
    EXPECT_FALSE(unicodeOfByte(Charset::latin1, 0x85));  // C1 control
    EXPECT_FALSE(unicodeOfByte(Charset::ascii, 0xE9));
    EXPECT_FALSE(unicodeOfByte(Charset::other, 0xE9));
}

}  // namespace
}  // namespace pc
