/*
 * Runs the string primitives through tables of inputs and expected results, with the error cases
 * apart as lambdas handed to expectError with the error number. The cases gather at the edges:
 * positions at and just past the end, counts of 0, empty strings, and strings with zero bytes
 * inside, which must be treated as ordinary data.
 */
#include "sorvek/services/strings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sorvek/services/error_test.hpp"

namespace sorvek {
namespace {

using testing::expectError;

// Narrows a plain int for the tables; values must fit 16 bits, as the cast does not check.
Int16 i16(int v) { return Int16(static_cast<std::int16_t>(v)); }

// The length is given because a literal taken as a C string would end at the first zero byte and
// leave just "A".
const Bytes withZero("A\0B\0", 4);

TEST(StringParts, LeftRightMid) {
    struct Case {
        Bytes got, want;
    };
    // The calls run while the table is built, so the loop below only compares finished results.
    const std::vector<Case> cases = {
        {leftPart("ABC", i16(2)), "AB"},
        {leftPart("ABC", i16(0)), ""},
        {leftPart("ABC", i16(9)), "ABC"},
        {rightPart("ABC", i16(2)), "BC"},
        {rightPart("ABC", i16(0)), ""},
        {rightPart("ABC", i16(3)), "ABC"},
        {rightPart("ABC", i16(32767)), "ABC"},
        {midPart("ABC", i16(3), i16(5)), "C"},
        {midPart("ABC", i16(4), i16(5)), ""},
        {midPart("ABC", i16(2), i16(1)), "B"},
        {midPart("ABC", i16(1), i16(0)), ""},
        {midPart("", i16(1), i16(1)), ""},
        {leftPart(withZero, i16(3)), Bytes("A\0B", 3)},
        {rightPart(withZero, i16(3)), Bytes("\0B\0", 3)},
        {midPart(withZero, i16(2), i16(2)), Bytes("\0B", 2)},
        {blanks(i16(3)), "   "},
        {blanks(i16(0)), ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

    // Position 0 is an error, whereas position 4, past the end of "ABC", gave an empty string
    // above. The lambda puts off the call until expectError runs it.
    expectError(
        5, [] { midPart("ABC", i16(0), i16(1)); }, "mid from 0");
    expectError(
        5, [] { midPart("ABC", i16(-1), i16(1)); }, "mid from -1");
    expectError(
        5, [] { midPart("ABC", i16(1), i16(-1)); }, "mid count -1");
    expectError(
        5, [] { leftPart("ABC", i16(-1)); }, "left -1");
    expectError(
        5, [] { rightPart("ABC", i16(-1)); }, "right -1");
    expectError(
        5, [] { blanks(i16(-1)); }, "blanks -1");
}

TEST(StringCodes, CharCodeAndCharFromCode) {
    EXPECT_EQ(charCode("A").value(), 65);
    // A byte above 127 must come out as 200, not negative; the x after it shows that only the
    // first byte counts.
    EXPECT_EQ(charCode(Bytes("\xC8x")).value(), 200);
    EXPECT_EQ(charCode(Bytes(1, '\0')).value(), 0);
    EXPECT_EQ(charFromCode(i16(0)), Bytes(1, '\0'));
    EXPECT_EQ(charFromCode(i16(255)), Bytes("\xFF"));
    EXPECT_EQ(textLength(withZero).value(), 4);
    EXPECT_EQ(textLength("").value(), 0);
    expectError(
        5, [] { charCode(""); }, "charCode of empty");
    expectError(
        5, [] { charFromCode(i16(256)); }, "charFromCode 256");
    expectError(
        5, [] { charFromCode(i16(-1)); }, "charFromCode -1");
}

TEST(StringSearch, FindText) {
    struct Case {
        int start;
        Bytes s, t;
        int want;
    };
    // From 3, "BC" is found at 5: the search skips the earlier match at 2, yet the answer still
    // counts from the start of the string.
    const std::vector<Case> cases = {
        {1, "ABC", "", 1},
        {3, "ABC", "", 3},
        {4, "ABC", "", 0},  // beyond the end even for the empty text
        {4, "ABC", "C", 0},
        {1, "", "B", 0},
        {1, "", "", 0},
        {1, "ABCABC", "BC", 2},
        {3, "ABCABC", "BC", 5},
        {6, "ABCABC", "BC", 0},
        {1, "ABC", "ABCD", 0},
        {1, withZero, Bytes("\0", 1), 2},
        {3, withZero, Bytes("\0", 1), 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findText(i16(c.start), c.s, c.t).value(), c.want)
            << c.start << " '" << c.s << "' '" << c.t << "'";
    }
    expectError(
        5, [] { findText(i16(0), "ABC", "A"); }, "find from 0");
}

TEST(StringEdit, OverwriteKeepsTheLength) {
    struct Case {
        Bytes v;
        int start;
        Bytes t, want;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"ABC", 3, "XYZ", "ABX"},
        {"ABC", 4, "XYZ", "ABC"},
        {"ABC", 1, "X", "XBC"},
        {"ABC", 2, "", "ABC"},
        {"", 1, "X", ""},
        {"ABCDE", 2, Bytes("\0\0", 2), Bytes("A\0\0DE", 5)},
    };
    // clang-format on
    for (auto c : cases) {
        // Works on the loop's own copy of the case, since overwriteText changes its first argument
        // in place and the table is const.
        overwriteText(c.v, i16(c.start), c.t);
        EXPECT_EQ(c.v, c.want) << c.start << " '" << c.t << "'";
    }
    Bytes v = "ABC";
    expectError(
        5, [&] { overwriteText(v, i16(0), "X"); }, "overwrite at 0");
    // The start is checked before any byte is written, so a refused call leaves the string as it
    // was.
    EXPECT_EQ(v, "ABC");
}

TEST(StringCompare, UnsignedBytesThenLength) {
    struct Case {
        Bytes a, b;
        int sign;
    };
    // A zero byte counts like any other: "A" followed by one is longer than "A" and so sorts after
    // it.
    const std::vector<Case> cases = {
        {"AB", "ABC", -1},
        {"B", "ABC", 1},
        {"\xC8", "A", 1},  // byte 200 is above byte 65
        {"ABC", "ABC", 0},
        {"", "", 0},
        {"", Bytes(1, '\0'), -1},
        {Bytes("A\0", 2), "A", 1},
        {Bytes("A\0B", 3), Bytes("A\0C", 3), -1},
    };
    for (const auto& c : cases) {
        int got = compareText(c.a, c.b);
        // Reduced to -1, 0 or 1, as only the sign is promised. The swapped call must give the
        // opposite sign.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
        int back = compareText(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(StringJoin, UpToTheStoreLimit) {
    EXPECT_EQ(joinText(withZero, "C"), Bytes("A\0B\0C", 5));
    // 32766 bytes: one more reaches the limit of 32767 exactly and is accepted, two more make
    // 32768 and raise error 15.
    Bytes big(maxStringLength - 1, 'x');
    EXPECT_EQ(joinText(big, "y").size(), static_cast<std::size_t>(maxStringLength));
    expectError(
        15, [&] { joinText(big, "yz"); }, "join too long");
}

}  // namespace
}  // namespace sorvek
