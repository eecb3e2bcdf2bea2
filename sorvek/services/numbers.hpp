// The numeric model: checked 16-bit integers, singles, the working real, the
// one number format and the one reading of numbers from text.
#pragma once
#include <cstdint>
#include <string>

#include "sorvek/services/errors.hpp"

namespace sorvek {

using Bytes = std::string;  // a byte string: any byte values, byte 0 included
using Real = long double;   // the working real: 64-bit significand
using Single = float;       // IEEE binary32
using Long = std::int32_t;

// A 16-bit signed integer whose arithmetic raises error 6 on overflow and 11
// on division by zero (and on -32768 / -1).
class Int16 {
public:
    constexpr Int16() = default;
    constexpr Int16(std::int16_t v) : v_(v) {}  // NOLINT: implicit from the exact type
    // From a wider integer; error 6 when it does not fit.
    static Int16 checked(long long v) {
        if (v < -32768 || v > 32767) [[unlikely]]
            raiseError(err::overflow);
        return Int16(static_cast<std::int16_t>(v));
    }

    constexpr std::int16_t value() const { return v_; }
    constexpr operator Real() const { return v_; }  // NOLINT: joins real expressions

    friend Int16 operator+(Int16 a, Int16 b) { return checked(long(a.v_) + b.v_); }
    friend Int16 operator-(Int16 a, Int16 b) { return checked(long(a.v_) - b.v_); }
    friend Int16 operator*(Int16 a, Int16 b) { return checked(long(a.v_) * b.v_); }
    Int16 operator-() const { return checked(-long(v_)); }
    // Truncates toward zero; error 11 for 0 and for -32768 / -1.
    friend Int16 operator/(Int16 a, Int16 b) {
        if (b.v_ == 0 || (a.v_ == -32768 && b.v_ == -1)) [[unlikely]]
            raiseError(err::divisionByZero);
        return Int16(static_cast<std::int16_t>(a.v_ / b.v_));
    }
    // MOD: the sign of the dividend; the same errors as the division.
    friend Int16 operator%(Int16 a, Int16 b) {
        if (b.v_ == 0 || (a.v_ == -32768 && b.v_ == -1)) [[unlikely]]
            raiseError(err::divisionByZero);
        return Int16(static_cast<std::int16_t>(a.v_ % b.v_));
    }
    friend constexpr Int16 operator&(Int16 a, Int16 b) { return Int16(std::int16_t(a.v_ & b.v_)); }
    friend constexpr Int16 operator|(Int16 a, Int16 b) { return Int16(std::int16_t(a.v_ | b.v_)); }
    Int16& operator+=(Int16 b) { return *this = *this + b; }
    Int16& operator-=(Int16 b) { return *this = *this - b; }
    Int16& operator*=(Int16 b) { return *this = *this * b; }
    friend constexpr bool operator==(Int16 a, Int16 b) { return a.v_ == b.v_; }
    friend constexpr auto operator<=>(Int16 a, Int16 b) { return a.v_ <=> b.v_; }

private:
    std::int16_t v_ = 0;
};

// Storing a working real: nearest, ties to even; error 6 when it does not fit.
Int16 storeInt16(Real x);
// A finite value beyond the single range is error 6 as well.
Single storeSingle(Real x);
Long storeLong(Real x);
// A working real result checked: error 6 for an overflow (infinite), 5 for an
// invalid operation (not a number).
Real checkReal(Real x);

// Real operations with their errors.
Real realRemainder(Real a, Real b);      // a - b*trunc(a/b), sign of a; b = 0: 11
Real realIntegerDivide(Real a, Real b);  // both rounded (ties to even), quotient truncated; 11
Real realDivide(Real a, Real b);         // b = 0: 11 (0 / 0: 5); overflow: 6
Real floorReal(Real x);
Real squareRoot(Real x);     // x < 0: 5
Real power(Real x, Real y);  // repeated squaring for integral |y| < 65536; 5, 6, 11
Int16 signOf(Real x);
Real realAnd(Real a, Real b);  // both rounded (ties to even), two's-complement AND

// The number format: sign position, digits, one trailing blank. N = 7 for
// integers and singles, 15 for longs and doubles.
Bytes formatNumber(Real x, int digits = 7);
// formatNumber with N = 7 without the trailing blank ("5" gives " 5").
Bytes numberToText(Real x);
// Reads a number from text (radix forms &H &O &Q &B &, 18 digits); never
// fails. A value beyond the real range comes back infinite, so storing it
// raises 6.
Real textToNumber(const Bytes& s);
// The answer to a number question: blanks, tabs and line feeds skipped, then
// textToNumber; non-numeric text gives 0.
Real parseNumericInput(const Bytes& s);

}  // namespace sorvek
