// The number format: formatNumber against the layout rules applied to the
// digits that the C library gives for the exact value (rounded half away
// from zero here), text -> number -> text stable, integers exact, and
// numberToText the same text without its blank.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "sorvek/services/numbers.hpp"

namespace {

using sorvek::Real;

// The exact decimal digits of |x| (x finite, not 0), at least `want` of them:
// |x| = 0.d1 d2 ... * 10^exponent.
struct Decimal {
    std::string digits;
    int exponent;
};

Decimal decimalOf(Real x, int precision) {
    std::vector<char> text(static_cast<std::size_t>(precision) + 64);
    std::snprintf(text.data(), text.size(), "%.*Le", precision - 1, std::fabs(x));
    Decimal d;
    const char* p = text.data();
    d.digits += *p++;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9') d.digits += *p++;
    d.exponent = std::atoi(p + 1) + 1;  // after the 'e'
    return d;
}

// The digits k <= n and exponent that the format shows for |x|.
Decimal rounded(Real x, int n) {
    constexpr int extra = 30;
    Decimal d = decimalOf(x, n + extra);
    const std::string tail = d.digits.substr(static_cast<std::size_t>(n));
    const bool ambiguous =
        tail == "5" + std::string(extra - 1, '0') || tail == "4" + std::string(extra - 1, '9');
    if (ambiguous) {
        // Only the exact expansion tells a tie from a near one. |x| is a
        // 64-bit integer times 2^k: an integer of at most k * log10(2) + 20
        // digits, or (k < 0) that integer times 5^-k over 10^-k, whose
        // significant digits are at most 20 + -k * log10(5).
        int binary = 0;
        std::frexp(x, &binary);
        const int k = binary - 64;
        const int precision = k >= 0 ? 22 + (k * 31 + 99) / 100 : 22 + (-k * 7 + 9) / 10;
        d = decimalOf(x, precision);
    }
    const bool up = d.digits[static_cast<std::size_t>(n)] >= '5';
    std::string digits = d.digits.substr(0, static_cast<std::size_t>(n));
    int exponent = d.exponent;
    if (up) {
        int i = n - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

std::string exponentForm(const std::string& d, const char* mark, int exponent) {
    std::string out(1, d[0]);
    if (d.size() > 1) out += "." + d.substr(1);
    return out + mark + std::to_string(exponent);
}

std::string layout(Real x, int n) {
    if (x == 0) return " 0 ";
    const Decimal r = rounded(x, n);
    const std::string& d = r.digits;
    const int k = static_cast<int>(d.size()), e = r.exponent;
    std::string out = x < 0 ? "-" : " ";
    if (k <= e && e <= n) {
        out += d + std::string(static_cast<std::size_t>(e - k), '0');
    } else if (e > n) {
        out += exponentForm(d, "E+", e - 1);
    } else if (k - e > n) {
        out += exponentForm(d, "E-", 1 - e);
    } else if (e > 0) {
        out +=
            d.substr(0, static_cast<std::size_t>(e)) + "." + d.substr(static_cast<std::size_t>(e));
    } else {
        out += "." + std::string(static_cast<std::size_t>(-e), '0') + d;
    }
    return out + " ";
}

// A finite working real from the input: any normal or subnormal value, a
// single, a double, or an integer.
Real value(fuzzing::Input& in) {
    switch (in.below(4)) {
    case 0: {
        const bool negative = in.flag();
        const int exponent = static_cast<int>(in.bits(15)) % 32767;  // not the infinite one
        std::uint64_t m = in.bits(64);
        if (exponent == 0) {
            m &= ~(std::uint64_t(1) << 63);
            const Real x = std::ldexp(static_cast<Real>(m), -16445);
            return negative ? -x : x;
        }
        m |= std::uint64_t(1) << 63;
        const Real x = std::ldexp(static_cast<Real>(m), exponent - 16383 - 63);
        return negative ? -x : x;
    }
    case 1: {
        const auto b = static_cast<std::uint32_t>(in.bits(32));
        float f;
        std::memcpy(&f, &b, sizeof f);
        return std::isfinite(f) ? f : 1.5f;
    }
    case 2: {
        const std::uint64_t b = in.bits(64);
        double f;
        std::memcpy(&f, &b, sizeof f);
        return std::isfinite(f) ? f : 2.5;
    }
    default: {
        const auto v = static_cast<std::int64_t>(in.bits(64));
        const int shift = static_cast<int>(in.below(64));
        return static_cast<Real>(v >> shift);
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    const Real x = value(in);
    // The program uses 7 and 15 digits; the format is defined for any count.
    const unsigned choice = in.below(8);
    const int n = choice < 4 ? 7 : choice < 7 ? 15 : 1 + static_cast<int>(in.below(36));

    char shown[96];
    std::snprintf(shown, sizeof shown, "%.21Lg (%La), %d digits", x, x, n);
    const sorvek::Bytes text = sorvek::formatNumber(x, n);
    const std::string expected = layout(x, n);
    FUZZ_CHECK(text == expected, "the layout of the rounded digits",
               std::string(shown) + "\n got      \"" + text + "\"\n expected \"" + expected + "\"");

    if (n == 7) {
        sorvek::Bytes t = text;
        t.pop_back();
        FUZZ_CHECK(sorvek::numberToText(x) == t, "numberToText is the format without its blank",
                   shown);
    }

    // Reading takes 18 digits; the program prints 7 or 15.
    const Real back = sorvek::textToNumber(text);
    if (n <= 18 && std::isfinite(back)) {
        FUZZ_CHECK(sorvek::formatNumber(back, n) == text, "text -> number -> text is stable",
                   std::string(shown) + "\n text \"" + text + "\" read as " +
                       sorvek::formatNumber(back, 21));
    } else if (n <= 18) {
        // Only a value rounded up past the largest working real.
        FUZZ_CHECK(std::isinf(std::strtold(text.c_str(), nullptr)), "text -> number stays finite",
                   std::string(shown) + "\n text \"" + text + "\"");
    }

    if (x == std::trunc(x) && std::fabs(x) < 1e18L) {
        const auto whole = static_cast<long long>(x);
        const std::string digits = std::to_string(whole < 0 ? -whole : whole);
        if (digits.size() <= static_cast<std::size_t>(n)) {
            FUZZ_CHECK(text == (whole < 0 ? "-" : " ") + (whole == 0 ? "0" : digits) + " ",
                       "an integer of at most N digits is shown exactly", shown);
        }
    }
    return 0;
}
