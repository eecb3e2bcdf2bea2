// Reading numbers from text: textToNumber and parseNumericInput against a
// second, plain reading of their rules. A decimal number is the value of
// what the rules read, with the digits beyond the 18th significant one
// counting as zeros, rounded correctly; a radix number is read digit by digit
// while it fits into 16 bits and taken as two's complement.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "sorvek/services/numbers.hpp"

namespace {

using sorvek::Real;

bool skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

Real radixReading(const std::string& s, std::size_t i) {
    unsigned base = 8;
    if (i < s.size()) {
        const char c = s[i];
        if (c == 'H' || c == 'h') base = 16;
        if (c == 'B' || c == 'b') base = 2;
        if (c == 'H' || c == 'h' || c == 'B' || c == 'b' || c == 'O' || c == 'o' || c == 'Q' ||
            c == 'q')
            ++i;
    }
    long value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned d = 99;
        if (digit(c)) d = static_cast<unsigned>(c - '0');
        if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        if (d >= base || value * base + d > 0xFFFF) break;
        value = value * base + d;
    }
    return value >= 0x8000 ? value - 0x10000 : value;
}

Real decimalReading(const std::string& s, std::size_t i) {
    std::string text;  // for strtold: sign, digits, point, exponent
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
    bool point = false, anyDigit = false;
    int significant = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '.' && !point) {
            point = true;
            text += '.';
            continue;
        }
        if (!digit(s[i])) break;
        anyDigit = true;
        if (significant > 0 || s[i] != '0') ++significant;
        text += significant > 18 ? '0' : s[i];
    }
    if (!anyDigit) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        std::string sign;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++];
        long exponent = 0;
        for (; i < s.size() && digit(s[i]); ++i)
            exponent = std::min(10000L, exponent * 10 + (s[i] - '0'));
        text += "e" + sign + std::to_string(std::min(exponent, 9999L));
    }
    return std::strtold(text.c_str(), nullptr);
}

Real reading(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && skipped(s[i])) ++i;
    if (i < s.size() && s[i] == '&') return radixReading(s, i + 1);
    return decimalReading(s, i);
}

std::string show(Real x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg (%La)", x, x);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    const Real got = sorvek::textToNumber(s);
    const Real expected = reading(s);
    FUZZ_CHECK(!std::isnan(got), "a reading is never not-a-number", fuzzing::escaped(s));
    // 0 and -0 are one value here: a sign before no digit gives 0.
    FUZZ_CHECK(got == expected, "textToNumber reads the value its rules give",
               fuzzing::escaped(s) + "\n got      " + show(got) + "\n expected " + show(expected));
    FUZZ_CHECK(sorvek::parseNumericInput(s) == got, "an answer reads as the same text does",
               fuzzing::escaped(s));
    if (size > 0 && (digit(s[0]) || s[0] == '.')) {
        FUZZ_CHECK(sorvek::textToNumber("-" + s) == -got, "a minus sign negates exactly",
                   fuzzing::escaped(s));
    }
    return 0;
}
