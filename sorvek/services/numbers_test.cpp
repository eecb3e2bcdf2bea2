/*
 * Checks number formatting, number reading, narrowing stores, and 16-bit and real arithmetic,
 * mostly with tables of inputs and exact expected results. Formatting is tested from two sides:
 * against fixed texts, and against the C library after both outputs are reduced to the same
 * digits-and-exponent form. Error cases pass a lambda to expectError with the expected error
 * number in front and a label behind. Comparisons of reals are exact nearly throughout, so a
 * result that is off in its last bit fails.
 */
#include "sorvek/services/numbers.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sorvek/services/error_test.hpp"

namespace sorvek {
namespace {

using testing::expectError;

// Going through float first gives the value the error of a stored single. single(0.1L) is slightly
// more than 0.1, yet must still print as .1 with 7 digits.
Real single(Real x) { return static_cast<Real>(static_cast<float>(x)); }

// The expected text includes the sign column, which is blank for values that are not negative, and
// the trailing blank.
struct FormatCase {
    Real value;
    int digits;
    // The digits field is the limit N on significant digits, not a count of decimals.
    const char* text;
};

TEST(NumberFormat, Layouts) {
    // The small fractions show when the exponent form starts: plain form needs all digits to fit
    // into N places after the point. With N = 7, 1e-7 needs seven places and prints as .0000001,
    // while 1.5e-7 would need eight and becomes 1.5E-7. On the large side the limit is N digits
    // before the point, judged after rounding.
    const std::vector<FormatCase> cases = {
        {0, 7, " 0 "},
        {1, 7, " 1 "},
        {-1, 7, "-1 "},
        {0.5L, 7, " .5 "},
        {-0.25L, 7, "-.25 "},
        {single(1234567.8L), 7, " 1234568 "},
        {single(12345678), 7, " 1.234568E+7 "},
        {single(2.0L / 3), 7, " .6666667 "},
        {single(0.001234L), 7, " .001234 "},
        {single(0.00001234L), 7, " 1.234E-5 "},
        {single(1.5e-7L), 7, " 1.5E-7 "},
        {single(1e-7L), 7, " .0000001 "},
        {86400, 15, " 86400 "},
        {static_cast<double>(2.0L / 3), 15, " .666666666666667 "},
        {9999999, 7, " 9999999 "},
        {10000000, 7, " 1E+7 "},
        {single(0.1L), 7, " .1 "},
        {-0.000123456789L, 7, "-1.234568E-4 "},
        {100, 7, " 100 "},
        {32767, 7, " 32767 "},
        {-32768, 7, "-32768 "},
        {1e20L, 7, " 1E+20 "},
        {single(3.14159265L), 7, " 3.141593 "},
        {65.5L, 7, " 65.5 "},
        {9999999.5L, 7, " 1E+7 "},  // the carry makes a new leading digit
        {0.99999996L, 7, " 1 "},
        {1e-20L, 7, " 1E-20 "},
        {123456789012345678.0L, 15, " 1.23456789012346E+17 "},
        {999999999999999.0L, 15, " 999999999999999 "},
        {1e15L, 15, " 1E+15 "},
        {18446744073709551615.0L, 7, " 1.844674E+19 "},
        {-2147483648.0L, 15, "-2147483648 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.digits), c.text)
            << static_cast<double>(c.value) << " N=" << c.digits;
    }
}

// Halves are rounded away from zero on the exact value, where the C library
// rounds them to even; values a step below a half go down.
TEST(NumberFormat, ExactTiesGoAwayFromZero) {
    // Each tie here is exact in binary, so the rounding rule alone decides. 0.125 with 2 digits
    // gives .13, where ties to even would give .12. 1234567.5 goes to 1234568 under both rules, so
    // the cases with an even last digit are the ones that tell them apart.
    const std::vector<FormatCase> cases = {
        {1234568.5L, 7, " 1234569 "},
        {1234567.5L, 7, " 1234568 "},
        {-1234568.5L, 7, "-1234569 "},
        {12345685, 7, " 1.234569E+7 "},
        {std::ldexp(1.0L, -11), 7, " 4.882813E-4 "},           // .00048828125
        {std::ldexp(1.0L, -22), 15, " 2.38418579101563E-7 "},  // 2.384185791015625E-7
        {0.125L, 2, " .13 "},
        {2.5L, 1, " 3 "},
        {8.5L, 1, " 9 "},
        {std::nextafter(1234568.5L, 0.0L), 7, " 1234568 "},
        {std::nextafter(0.125L, 0.0L), 2, " .12 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.digits), c.text)
            << static_cast<double>(c.value) << " N=" << c.digits;
    }
    // The C library would say otherwise for these.
    char buf[32];
    // The seven kept digits end in 8, which is even, so the library rounds the tie down, while
    // formatNumber gives 1234569 above.
    std::snprintf(buf, sizeof buf, "%.7Lg", 1234568.5L);
    EXPECT_STREQ(buf, "1234568");
}

// The significant digits and the decimal exponent of the first digit.
struct Scientific {
    // Holds neither point nor sign, and no trailing zeros beyond the first digit, so equal values
    // compare equal whatever layout they were printed in.
    std::string digits;
    int exponent;
    friend bool operator==(const Scientific&, const Scientific&) = default;
};

// Takes both layouts apart. " 1.234568E+7 " gives one digit before the point and shift 7, so
// digits 1234568 and exponent 7. " .001234 " has none before the point and two leading zeros, so
// the exponent is 0 - 1 - 2 = -3 and the digits are 1234. The text must contain a nonzero digit,
// as the search for the first one would otherwise find nothing to cut at.
Scientific fromFormatted(const std::string& text) {
    std::size_t mark = text.find('E');
    // Position 0 is the sign column and is skipped, so the sign is lost here and callers have to
    // check it themselves.
    std::string mantissa = text.substr(1, mark == std::string::npos ? std::string::npos : mark - 1);
    // stoi accepts the plus sign and stops at the trailing blank.
    int shift = mark == std::string::npos ? 0 : std::stoi(text.substr(mark + 1));
    // Without an exponent the trailing blank is still in the mantissa and would be counted as a
    // digit.
    std::size_t point = mantissa.find(' ');
    if (point != std::string::npos) mantissa.erase(point);
    point = mantissa.find('.');
    int before = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos) mantissa.erase(point, 1);
    std::size_t first = mantissa.find_first_not_of('0');
    // Counted before the point was erased, so it still gives the place of the first digit; each
    // leading zero lowers the exponent by one.
    int exponent = before - 1 - static_cast<int>(first) + shift;
    std::string digits = mantissa.substr(first);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// The e format writes one digit before the point, so n - 1 decimals make n significant digits.
// 123.456 with n = 7 comes out as 1.234560e+02, hence digits 123456 and exponent 2. The value must
// not be negative, because a minus sign would be collected among the digits.
Scientific fromLibrary(Real v, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", n - 1, v);
    std::string text = buf;
    std::size_t mark = text.find('e');
    std::string digits;
    for (char c : text.substr(0, mark)) {
        if (c != '.') digits.push_back(c);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, std::stoi(text.substr(mark + 1))};
}

// Away from ties the library's exact rounding must agree, over the whole
// range, subnormals included.
TEST(NumberFormat, AgreesWithTheLibraryAwayFromTies) {
    // clang-format off
    const std::vector<Real> values = {
        LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN, std::nextafter(LDBL_TRUE_MIN, 1.0L) * 3, 1e4000L,
        3e-4000L, static_cast<Real>(FLT_MAX), static_cast<Real>(FLT_TRUE_MIN), 1.0L / 3,
        1e300L, 2.0L / 3, std::ldexp(1.0L, 64) + 2048, 123.456e-30L, 0.3L, 7e-10L,
        static_cast<Real>(0.3f), static_cast<Real>(1.1f), 1e19L, 5e18L, 12345.678e100L};
    // clang-format on
    for (Real v : values) {
        for (int n : {7, 15}) {
            char wide[64];
            // Prints five more significant digits than are compared. The n-th digit stands at
            // index n because of the point, so the five that follow start at n + 1. If they read
            // 50000, the two rounding rules could differ and the comparison would prove nothing.
            std::snprintf(wide, sizeof wide, "%.*Le", n + 4, v);
            ASSERT_NE(std::string(wide).substr(static_cast<std::size_t>(n) + 1, 5), "50000")
                << wide << " is too close to a tie to compare";
            std::string got = formatNumber(v, n);
            EXPECT_EQ(fromFormatted(got), fromLibrary(v, n)) << wide << " -> " << got;
            // fromFormatted drops the sign, so the negated value is compared with the library's
            // text for the positive one. The next two checks cover the sign column and the rest of
            // the text.
            EXPECT_EQ(fromFormatted(formatNumber(-v, n)), fromLibrary(v, n)) << wide;
            EXPECT_EQ(formatNumber(-v, n).substr(1), got.substr(1));
            EXPECT_EQ(formatNumber(-v, n)[0], '-');
        }
    }
}

// Whole numbers of up to N digits print as their digits; one more digit
// takes the exponent form (N = 7) or rounds (N = 15 above 10^15 - 1).
TEST(NumberFormat, WholeNumbersUpToNDigitsAreTheirDigits) {
    // The fixed seed makes every run test the same numbers, so a failure can be repeated.
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        // The moduli 10^7 and 10^15 keep the values within 7 and 15 digits, the most that print
        // without rounding for each N.
        const long long small = static_cast<long long>(random() % 10000000);
        const long long large = static_cast<long long>(random() % 1000000000000000ULL);
        for (const long long v : {small, -small, large, -large}) {
            const int n = (v == small || v == -small) ? 7 : 15;
            if (v == 0) continue;
            const std::string digits = std::to_string(v < 0 ? -v : v);
            ASSERT_EQ(formatNumber(static_cast<Real>(v), n), (v < 0 ? "-" : " ") + digits + " ")
                << v;
        }
    }
    EXPECT_EQ(formatNumber(9999999, 7), " 9999999 ");
    EXPECT_EQ(formatNumber(10000000, 7), " 1E+7 ");
    EXPECT_EQ(formatNumber(-12345678, 7), "-1.234568E+7 ");
    EXPECT_EQ(formatNumber(999999999999999.0L, 15), " 999999999999999 ");
    EXPECT_EQ(formatNumber(1000000000000000.0L, 15), " 1E+15 ");
    // Eight digits are one too many for N = 7: 1.6777216 is cut after 1.677721, and the 6 that
    // follows rounds it up.
    EXPECT_EQ(formatNumber(16777216.0f, 7), " 1.677722E+7 ");
}

// Only the blank at the end goes; the sign column stays, so 5 becomes a blank followed by the
// digit.
TEST(NumberFormat, NumberToTextDropsTheTrailingBlank) {
    EXPECT_EQ(numberToText(-3), "-3");
    EXPECT_EQ(numberToText(0), " 0");
    EXPECT_EQ(numberToText(5), " 5");
    EXPECT_EQ(numberToText(0.5L), " .5");
}

// The text ends at its first zero byte, so input with an embedded one needs a test of its own.
struct ReadCase {
    const char* text;
    Real value;
};

TEST(NumberText, Reading) {
    // Leading blanks, tabs and newlines are skipped, and reading stops at the first character that
    // cannot continue the number, without an error. With no digits the result is 0. Prefixed
    // numbers are 16-bit patterns read as signed, so &HFFFF is -1, and &H10000 stops after &H1000
    // because a fifth digit would not fit. A bare & means octal, so &18 ends before the 8. An
    // exponent that is too large gives infinity, not an error.
    const std::vector<ReadCase> cases = {
        {"  42,7", 42},
        {"", 0},
        {"-.5E1", -5},
        {"&H10", 16},
        {"&HFFFF", -1},
        {"&hff", 255},
        {"&O17", 15},
        {"&Q17", 15},
        {"&17", 15},
        {"&B101", 5},
        {"&H10000", 4096},  // digits only while they fit into 16 bits
        {"&H8000", -32768},
        {"&", 0},
        {"&HZ", 0},
        {"&18", 1},
        {"abc", 0},
        {"12abc", 12},
        {"10:20:30", 10},
        {" \t\n+7", 7},
        {"-", 0},
        {".", 0},
        {"-.E5", 0},
        {"1.2.3", 1.2L},
        {"1e", 1},
        {"1E+", 1},
        {"2D2", 200},
        {"2d-2", 0.02L},
        {"2.5e+1x", 25},
        {"0.000125", 0.000125L},
        {"00012", 12},
        {"1E99999", HUGE_VALL},
        {"1e-99999", 0},
        {"5 5", 5},
        {"123456789012345678", 123456789012345678.0L},
        {"1234567890123456789", 1234567890123456780.0L},  // the 19th digit only scales
        {"0.1234567890123456789", 0.123456789012345678L},
        {"12345678901234567890e-20", 0.1234567890123456780L},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNumericInput(c.text), c.value) << '"' << c.text << '"';
        // Both entry points must agree on every text in the table.
        EXPECT_EQ(textToNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumberText, RoundsCorrectlyToTheWorkingReal) {
    // 0.1 is not exact; the nearest long double is what the literal gives.
    EXPECT_EQ(textToNumber("0.1"), 0.1L);
    // These are 18 significant digits, as many as the reader takes before further ones only scale.
    EXPECT_EQ(textToNumber("3.14159265358979324"), 3.14159265358979324L);
    EXPECT_EQ(textToNumber("1e4000"), 1e4000L);
    // (2^64 + 9) * 4 lies halfway between 2^66 + 32 and 2^66 + 40; the even
    // significand wins.
    EXPECT_EQ(textToNumber("737869762948382065E2"), std::ldexp(1.0L, 66) + 32);
    // The literal is split so that the 5 is not read as part of the octal escape, and the length
    // is given because the zero byte would otherwise end the string.
    Bytes withZero(
        "7\0"
        "5",
        3);
    // The zero byte ends the number like any other foreign character, so the 5 behind it is not
    // read.
    EXPECT_EQ(textToNumber(withZero), 7);
}

struct StoreCase {
    Real value;
    int result;  // or the error number when error is set
    bool error;
};

// The range is checked after rounding. 32767.5 ties to the even 32768 and overflows, while
// -32768.5 ties to -32768 and fits. NaN gives error 6 here, unlike in checkReal, where it gives 5.
TEST(NumberStore, IntoInt16RoundsTiesToEven) {
    // clang-format off
    const std::vector<StoreCase> cases = {
        {2.5L, 2, false},      {3.5L, 4, false},      {-2.5L, -2, false},
        {-3.5L, -4, false},    {2.4999L, 2, false},   {-0.5L, 0, false},
        {32767.4L, 32767, false}, {-32768.5L, -32768, false},
        {32767.6L, 6, true},   {32767.5L, 6, true},   {-32768.6L, 6, true},
        {1e30L, 6, true},      {HUGE_VALL, 6, true},
        {std::numeric_limits<Real>::quiet_NaN(), 6, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        if (c.error) {
            expectError(
                c.result, [&] { storeInt16(c.value); }, std::to_string(double(c.value)));
        } else {
            EXPECT_EQ(storeInt16(c.value).value(), c.result) << double(c.value);
        }
    }
    EXPECT_EQ(storeLong(2147483647.4L), 2147483647);
    // The tie goes to the even -86400, whereas 2147483647.5 below goes to 2147483648, one past the
    // range.
    EXPECT_EQ(storeLong(-86400.5L), -86400);
    expectError(
        6, [] { storeLong(2147483647.5L); }, "long");
}

TEST(NumberStore, IntoSingleRoundsToNearestEven) {
    // 1 + 2^-24 is a tie between 1 and the next single; it goes to even (1).
    EXPECT_EQ(storeSingle(1.0L + std::ldexp(1.0L, -24)), 1.0f);
    // This lies halfway between 1 + 2^-23 and 1 + 2^-22; the second has the even significand, so
    // here the tie goes up.
    EXPECT_EQ(storeSingle(1.0L + 3 * std::ldexp(1.0L, -24)), 1.0f + 2 * std::ldexp(1.0f, -23));
    EXPECT_EQ(storeSingle(static_cast<Real>(FLT_MAX)), FLT_MAX);
    EXPECT_EQ(storeSingle(1e-50L), 0.0f);  // underflow is not an error
    expectError(
        6, [] { storeSingle(1e39L); }, "1e39");
    expectError(
        6, [] { storeSingle(-1e39L); }, "-1e39");
    expectError(
        6, [] { storeSingle(HUGE_VALL); }, "inf");
}

TEST(Int16Arithmetic, ErrorsAndResults) {
    const Int16 max(32767), min(-32768);
    expectError(
        6, [&] { (void)(max + Int16(1)); }, "32767+1");
    expectError(
        6, [&] { (void)(min - Int16(1)); }, "-32768-1");
    expectError(
        6, [&] { (void)(-min); }, "-(-32768)");
    expectError(
        6, [&] { (void)(Int16(200) * Int16(200)); }, "200*200");
    expectError(
        11, [&] { (void)(Int16(5) / Int16(0)); }, "5/0");
    // The quotient 32768 would not fit, but this is reported as error 11, the same as division by
    // zero, and not as overflow. The remainder below follows the same rule.
    expectError(
        11, [&] { (void)(min / Int16(-1)); }, "-32768/-1");
    expectError(
        11, [&] { (void)(Int16(5) % Int16(0)); }, "5 MOD 0");
    expectError(
        11, [&] { (void)(min % Int16(-1)); }, "-32768 MOD -1");
    expectError(
        6, [] { Int16::checked(40000); }, "checked");
    Int16 acc(32000);
    expectError(
        6, [&] { acc += Int16(1000); }, "+=");
    EXPECT_EQ(acc.value(), 32000);  // left as it was

    EXPECT_EQ((max + min).value(), -1);
    // -32761 is just inside the range, while 200 * 200 = 40000 above is not.
    EXPECT_EQ((Int16(-181) * Int16(181)).value(), -32761);
    // Division truncates toward zero and the remainder takes the sign of the dividend: 7 / -2 is
    // -3, which leaves 7 - 6 = 1.
    EXPECT_EQ((Int16(7) % Int16(-2)).value(), 1);
    EXPECT_EQ((Int16(-7) % Int16(2)).value(), -1);
    EXPECT_EQ((Int16(-7) / Int16(2)).value(), -3);
    EXPECT_EQ((Int16(7) / Int16(-2)).value(), -3);
    EXPECT_EQ((min / Int16(1)).value(), -32768);
    EXPECT_EQ((Int16(-1) & Int16(0x00FF)).value(), 255);
    EXPECT_EQ((Int16(-32768) & Int16(-1)).value(), -32768);
    // The operands combine as two's complement bits: -4 is FFFC, and with 7 only bit 2 is common.
    EXPECT_EQ((Int16(-4) & Int16(7)).value(), 4);
}

TEST(NumberReal, OperationsAndErrors) {
    EXPECT_EQ(realRemainder(7, -2), 1);
    EXPECT_EQ(realRemainder(-7, 2), -1);
    // The remainder keeps fractions, whereas integer division below first rounds both operands,
    // ties to even.
    EXPECT_EQ(realRemainder(7.5L, 2), 1.5L);
    EXPECT_EQ(realRemainder(-7.5L, 2), -1.5L);
    EXPECT_EQ(realIntegerDivide(7.5L, 2), 4);     // 8 \ 2
    EXPECT_EQ(realIntegerDivide(6.5L, 2.5L), 3);  // 6 \ 2
    EXPECT_EQ(realIntegerDivide(-7, 2), -3);
    // The dividend is 9223372036854774783, exactly three times the result; a double could not hold
    // either number exactly.
    EXPECT_EQ(realIntegerDivide(9223372036854775807.0L - 1024, 3), 3074457345618258261.0L);
    EXPECT_EQ(floorReal(-2.5L), -3);
    EXPECT_EQ(floorReal(2.5L), 2);
    EXPECT_EQ(squareRoot(2.25L), 1.5L);
    EXPECT_EQ(signOf(-0.001L).value(), -1);
    EXPECT_EQ(signOf(0).value(), 0);
    EXPECT_EQ(signOf(1e-30L).value(), 1);
    EXPECT_EQ(realAnd(-1, 255), 255);
    EXPECT_EQ(realAnd(2.5L, 3), 2);  // 2.5 rounds to 2
    EXPECT_EQ(realAnd(3.5L, 7), 4);  // 3.5 rounds to 4
    // -2^32 has every bit from 32 upward set, and the mask keeps bits 0 to 32, so bit 32 alone
    // remains. The operation therefore has to work on more than 32 bits.
    EXPECT_EQ(realAnd(-65536.0L * 65536, 0x1FFFFFFFFLL), 4294967296.0L);
    EXPECT_EQ(realDivide(1, 4), 0.25L);

    expectError(
        11, [] { realRemainder(1, 0); }, "1 mod 0");
    // The divisor is rounded before it is tested, so 0.4 counts as zero.
    expectError(
        11, [] { realIntegerDivide(1, 0.4L); }, "1 \\ 0.4");
    expectError(
        11, [] { realDivide(1, 0); }, "1/0");
    // Zero over zero is error 5, while any other case here with a zero divisor is error 11.
    expectError(
        5, [] { realDivide(0, 0); }, "0/0");
    expectError(
        6, [] { realDivide(LDBL_MAX, 0.5L); }, "overflow");
    expectError(
        5, [] { squareRoot(-1); }, "sqrt");
    expectError(
        6, [] { checkReal(HUGE_VALL); }, "inf");
    expectError(
        5, [] { checkReal(std::numeric_limits<Real>::quiet_NaN()); }, "nan");
}

TEST(NumberReal, Power) {
    // Integral exponents multiply at working precision: x^2 is exactly x*x.
    const Real x = 1.0L / 3;
    // x is inexact, so these comparisons hold only if power rounds after each multiplication just
    // as the written products do.
    EXPECT_EQ(power(x, 2), x * x);
    EXPECT_EQ(power(x, 3), x * x * x);
    EXPECT_EQ(power(2, 10), 1024);
    EXPECT_EQ(power(-2, 3), -8);
    EXPECT_EQ(power(2, -2), 0.25L);
    EXPECT_EQ(power(0, 0), 1);
    EXPECT_EQ(power(5, 0), 1);
    // A fractional exponent gets a tolerance, since its result is not built from plain products.
    EXPECT_NEAR(static_cast<double>(power(2, 0.5L)), std::sqrt(2.0), 1e-15);
    // The exponent is odd, so the sign must survive, and it is too large for 16 bits.
    EXPECT_EQ(power(-1, 65537), -1);
    expectError(
        5, [] { power(-2, 0.5L); }, "(-2)^.5");
    expectError(
        11, [] { power(0, -1); }, "0^-1");
    expectError(
        11, [] { power(0, -0.5L); }, "0^-.5");
    expectError(
        6, [] { power(10, 5000); }, "10^5000");
    // The result would be 1e6000, beyond the largest real, although the base itself is tiny.
    expectError(
        6, [] { power(1e-3000L, -2); }, "tiny^-2");
}

}  // namespace
}  // namespace sorvek
