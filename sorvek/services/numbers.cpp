// Storing working reals and the real operations with their error numbers.
#include "sorvek/services/numbers.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace sorvek {

namespace {

// Nearest integer, ties to even, whatever the current rounding mode.
Real roundEven(Real x) {
    Real r = std::round(x);  // ties away from zero
    if (std::fabs(r - x) == 0.5L) r = 2.0L * std::round(x / 2.0L);
    return r;
}

// Two's-complement bit pattern of an integral real, taken modulo 2^64.
std::uint64_t bitPattern(Real r) {
    constexpr Real two64 = 18446744073709551616.0L;
    Real u = std::fmod(r, two64);  // exact
    if (u < 0) u += two64;         // exact: an integer below 2^64
    return static_cast<std::uint64_t>(u);
}

}  // namespace

Int16 storeInt16(Real x) {
    if (std::isnan(x)) raiseError(err::overflow);
    Real r = roundEven(x);
    if (!(r >= -32768.0L && r <= 32767.0L)) raiseError(err::overflow);
    return Int16(static_cast<std::int16_t>(r));
}

Long storeLong(Real x) {
    if (std::isnan(x)) raiseError(err::overflow);
    Real r = roundEven(x);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) raiseError(err::overflow);
    return static_cast<Long>(r);
}

Single storeSingle(Real x) {
    if (std::isnan(x)) raiseError(err::illegalFunctionCall);
    // The conversion rounds to nearest, ties to even; beyond the largest
    // single (plus half a step) it gives infinity.
    Single f = static_cast<Single>(x);
    if (std::isinf(f)) raiseError(err::overflow);
    return f;
}

Real checkReal(Real x) {
    if (std::isnan(x)) raiseError(err::illegalFunctionCall);
    if (std::isinf(x)) raiseError(err::overflow);
    return x;
}

Real realRemainder(Real a, Real b) {
    if (b == 0) raiseError(err::divisionByZero);
    return checkReal(std::fmod(a, b));  // exact, sign of a
}

Real realIntegerDivide(Real a, Real b) {
    Real ra = roundEven(checkReal(a));
    Real rb = roundEven(checkReal(b));
    if (rb == 0) raiseError(err::divisionByZero);
    constexpr Real two63 = 9223372036854775808.0L;
    if (std::fabs(ra) < two63 && std::fabs(rb) < two63) {
        // Exact, where the rounded real quotient could step up to the next integer.
        auto q = static_cast<std::int64_t>(ra) / static_cast<std::int64_t>(rb);
        return static_cast<Real>(q);
    }
    return checkReal(std::trunc(ra / rb));
}

Real realDivide(Real a, Real b) {
    if (b == 0)
        raiseError(a == 0 || std::isnan(a) ? err::illegalFunctionCall : err::divisionByZero);
    return checkReal(a / b);
}

Real floorReal(Real x) { return checkReal(std::floor(x)); }

Real squareRoot(Real x) {
    if (x < 0) raiseError(err::illegalFunctionCall);
    return checkReal(std::sqrt(x));
}

Real power(Real x, Real y) {
    if (std::isnan(x) || std::isnan(y)) raiseError(err::illegalFunctionCall);
    if (std::trunc(y) == y && std::fabs(y) < 65536.0L) {
        auto n = static_cast<std::uint32_t>(std::fabs(y));
        Real result = 1.0L;
        Real base = x;
        while (n != 0) {
            if (n & 1U) result *= base;
            n >>= 1;
            if (n != 0) base *= base;
        }
        if (y < 0) {
            if (result == 0) raiseError(x == 0 ? err::divisionByZero : err::overflow);
            result = 1.0L / result;
        }
        return checkReal(result);
    }
    if (x < 0 && std::trunc(y) != y) raiseError(err::illegalFunctionCall);
    if (x == 0 && y < 0) raiseError(err::divisionByZero);
    return checkReal(std::pow(x, y));
}

Int16 signOf(Real x) {
    if (x > 0) return Int16(1);
    if (x < 0) return Int16(-1);
    return Int16(0);
}

Real realAnd(Real a, Real b) {
    std::uint64_t bits = bitPattern(roundEven(checkReal(a))) & bitPattern(roundEven(checkReal(b)));
    return static_cast<Real>(static_cast<std::int64_t>(bits));
}

}  // namespace sorvek
