// The one number format and the one reading of numbers from text.
//
// The format rounds half away from zero on the exact decimal value, so the
// leading digits are taken from an exact expansion: a finite long double is
// m * 2^e with a 64-bit m, that is m * 2^e (e >= 0) or m * 5^-e / 10^-e
// (e < 0), an integer whose leading digits we need. Small cases stay in
// 64 bits; the rest go through a fixed-size big integer on the stack, scaled
// so that only a few more digits than needed are ever made.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sorvek/services/numbers.hpp"

namespace sorvek {

namespace {

constexpr int maxDigits = 36;  // N is clamped to this

// Leading decimal digits of a positive finite value, truncated (not rounded).
struct Leading {
    char digits[maxDigits + 2];  // '0'..'9', zero-padded to the count asked for
    int exponent;                // value = 0.d1d2... * 10^exponent
};

// An unsigned integer of 32-bit limbs, least significant first. Large enough
// for the smallest subnormal (m * 5^16445, about 38 300 bits).
class BigUnsigned {
public:
    static constexpr int capacity = 1240;

    explicit BigUnsigned(std::uint64_t v) {
        limbs_[0] = static_cast<std::uint32_t>(v);
        limbs_[1] = static_cast<std::uint32_t>(v >> 32);
        size_ = limbs_[1] != 0 ? 2 : 1;
    }

    // m * 2^shift
    BigUnsigned(std::uint64_t m, int shift) : BigUnsigned(0) {
        int whole = shift / 32;
        int bits = shift % 32;
        std::memset(limbs_.data(), 0, sizeof(std::uint32_t) * static_cast<std::size_t>(whole + 3));
        std::uint64_t low = m << bits;
        std::uint64_t high = bits == 0 ? 0 : m >> (64 - bits);
        limbs_[whole] = static_cast<std::uint32_t>(low);
        limbs_[whole + 1] = static_cast<std::uint32_t>(low >> 32);
        limbs_[whole + 2] = static_cast<std::uint32_t>(high);
        size_ = whole + 3;
        trim();
    }

    void multiply(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            std::uint64_t t = std::uint64_t(limbs_[i]) * f + carry;
            limbs_[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }

    // Divides in place by 10^9 (a constant, so no division instruction) and
    // returns the remainder.
    std::uint32_t divideBillion() {
        constexpr std::uint64_t d = 1000000000U;
        std::uint64_t rem = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            std::uint64_t t = (rem << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(t / d);
            rem = t % d;
        }
        trim();
        return static_cast<std::uint32_t>(rem);
    }

    void shiftLeft(int bits) {
        if (bits == 0) return;
        int whole = bits / 32;
        int part = bits % 32;
        limbs_[size_] = 0;
        for (int i = size_; i >= 0; --i) {
            std::uint32_t high = limbs_[i] << part;
            std::uint32_t low = part == 0 || i == 0 ? 0 : limbs_[i - 1] >> (32 - part);
            limbs_[i + whole] = high | low;
        }
        for (int i = 0; i < whole; ++i) limbs_[i] = 0;
        size_ += whole + 1;
        trim();
    }

    void shiftRight(int bits) {
        int whole = bits / 32;
        int part = bits % 32;
        if (whole >= size_) {
            limbs_[0] = 0;
            size_ = 1;
            return;
        }
        int n = size_ - whole;
        for (int i = 0; i < n; ++i) {
            std::uint32_t low = limbs_[i + whole] >> part;
            std::uint32_t high =
                part == 0 || i + whole + 1 >= size_ ? 0 : limbs_[i + whole + 1] << (32 - part);
            limbs_[i] = low | high;
        }
        size_ = n;
        trim();
    }

    bool fits64() const { return size_ <= 2; }
    std::uint64_t low64() const {
        return size_ == 1 ? limbs_[0] : (std::uint64_t(limbs_[1]) << 32) | limbs_[0];
    }
    int size() const { return size_; }

private:
    void trim() {
        while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
    }

    std::array<std::uint32_t, capacity> limbs_;
    int size_;
};

// Writes the decimal digits of v (no leading zeros) to out; returns the count.
int digitsOf(std::uint64_t v, char* out) {
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

// The first `want` digits of the integer v and its digit count.
void leadingOf(std::uint64_t v, int want, Leading& r, int& count) {
    char all[20];
    count = digitsOf(v, all);
    for (int i = 0; i < want; ++i) r.digits[i] = i < count ? all[i] : '0';
}

void leadingOf(BigUnsigned& v, int want, Leading& r, int& count) {
    if (v.fits64()) {
        leadingOf(v.low64(), want, r, count);
        return;
    }
    // Nine digits at a time from the bottom; only the top chunks are kept
    // as digits, the rest only counted.
    static constexpr int maxChunks = BigUnsigned::capacity * 32 / 29 + 2;
    std::array<std::uint32_t, maxChunks> chunks;
    int n = 0;
    while (!v.fits64()) chunks[n++] = v.divideBillion();
    char top[20];
    int topCount = digitsOf(v.low64(), top);
    count = topCount + 9 * n;
    int at = 0;
    for (int i = 0; i < topCount && at < want; ++i) r.digits[at++] = top[i];
    for (int c = n - 1; c >= 0 && at < want; --c) {
        std::uint32_t chunk = chunks[c];
        char nine[9];
        for (int i = 8; i >= 0; --i) {
            nine[i] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
        for (int i = 0; i < 9 && at < want; ++i) r.digits[at++] = nine[i];
    }
    while (at < want) r.digits[at++] = '0';
}

constexpr std::uint64_t pow5[] = {1ULL,
                                  5ULL,
                                  25ULL,
                                  125ULL,
                                  625ULL,
                                  3125ULL,
                                  15625ULL,
                                  78125ULL,
                                  390625ULL,
                                  1953125ULL,
                                  9765625ULL,
                                  48828125ULL,
                                  244140625ULL,
                                  1220703125ULL,
                                  6103515625ULL,
                                  30517578125ULL,
                                  152587890625ULL,
                                  762939453125ULL,
                                  3814697265625ULL,
                                  19073486328125ULL,
                                  95367431640625ULL,
                                  476837158203125ULL,
                                  2384185791015625ULL,
                                  11920928955078125ULL,
                                  59604644775390625ULL,
                                  298023223876953125ULL,
                                  1490116119384765625ULL,
                                  7450580596923828125ULL};

void multiplyPow5(BigUnsigned& v, int p) {
    for (; p >= 13; p -= 13) v.multiply(1220703125U);  // 5^13
    if (p > 0) v.multiply(static_cast<std::uint32_t>(pow5[p]));
}

Leading leadingDigits(Real ax, int want) {
    Leading r{};
    int count = 0;
    if (ax < 18446744073709551616.0L) {  // integers, the usual case, in one step
        auto whole = static_cast<std::uint64_t>(ax);
        if (static_cast<Real>(whole) == ax) {
            leadingOf(whole, want, r, count);
            r.exponent = count;
            return r;
        }
    }
    int binExp = 0;
    Real fraction = std::frexp(ax, &binExp);  // ax = fraction * 2^binExp, fraction in [0.5, 1)
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    int e = binExp - 64;
    int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;

    if (e >= 0) {
        if (e < __builtin_clzll(m)) {
            leadingOf(m << e, want, r, count);
        } else {
            BigUnsigned v(m, e);
            leadingOf(v, want, r, count);
        }
        r.exponent = count;
        return r;
    }
    int k = -e;
    std::uint64_t product = 0;
    if (k < static_cast<int>(std::size(pow5)) && !__builtin_mul_overflow(m, pow5[k], &product)) {
        leadingOf(product, want, r, count);
        r.exponent = count - k;
        return r;
    }
    // Only the leading digits matter: floor(ax * 10^p) = floor(m * 5^p / 2^(k - p))
    // with p chosen to leave about `want` digits, which keeps the numbers
    // small however tiny ax is. The decimal exponent of ax is at least `low`.
    int low = static_cast<int>(std::floor((binExp - 1) * 0.30102999566398119521L)) + 1;
    int p = want - low;
    if (p >= 0) {
        for (;; ++p) {
            BigUnsigned v(m);
            multiplyPow5(v, p);
            if (p >= k) {
                v.shiftLeft(p - k);
            } else {
                v.shiftRight(k - p);
            }
            leadingOf(v, want, r, count);
            if (count >= want) break;  // the estimate of the exponent was one too low
        }
        r.exponent = count - p;
        return r;
    }
    BigUnsigned v(m);
    multiplyPow5(v, k);
    leadingOf(v, want, r, count);
    r.exponent = count - k;
    return r;
}

// Builds the text in a fixed buffer: at most a sign, N digits, N zeros, a
// point, an exponent and the blank.
class Text {
public:
    void put(char c) { buf_[size_++] = c; }
    void put(const char* s, int n) {
        std::memcpy(buf_ + size_, s, static_cast<std::size_t>(n));
        size_ += n;
    }
    void zeros(int n) {
        std::memset(buf_ + size_, '0', static_cast<std::size_t>(n));
        size_ += n;
    }
    void number(int v) { size_ += digitsOf(static_cast<std::uint64_t>(v), buf_ + size_); }
    Bytes bytes() const { return Bytes(buf_, static_cast<std::size_t>(size_)); }

private:
    char buf_[2 * maxDigits + 16];
    int size_ = 0;
};

// d1, then "." and d2..dk if k > 1, then the exponent mark and its digits.
void putExponentForm(Text& out, const char* d, int k, const char* mark, int exponent) {
    out.put(d[0]);
    if (k > 1) {
        out.put('.');
        out.put(d + 1, k - 1);
    }
    out.put(mark, 2);
    out.number(exponent);
}

}  // namespace

Bytes formatNumber(Real x, int digits) {
    if (x == 0) return " 0 ";
    if (std::isnan(x)) return " NAN ";
    if (std::isinf(x)) return x < 0 ? "-INF " : " INF ";
    int n = digits < 1 ? 1 : (digits > maxDigits ? maxDigits : digits);

    // A whole number of at most n digits is its digits, as the layout below
    // gives it: nothing to round. (The counters of a run are printed so.)
    // clang-format off
    constexpr long long limits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                    100000000, 1000000000, 10000000000, 100000000000,
                                    1000000000000, 10000000000000, 100000000000000,
                                    1000000000000000};
    // clang-format on
    if (n < 16 && std::fabs(x) < static_cast<Real>(limits[n])) {
        const auto whole = static_cast<long long>(std::fabs(x));
        if (static_cast<Real>(whole) == std::fabs(x)) {
            char text[20];
            int at = sizeof text;
            text[--at] = ' ';
            if (whole < 4294967296LL) {
                for (auto v = static_cast<std::uint32_t>(whole); v != 0; v /= 10)
                    text[--at] = static_cast<char>('0' + v % 10);
            } else {
                for (long long v = whole; v != 0; v /= 10)
                    text[--at] = static_cast<char>('0' + v % 10);
            }
            text[--at] = x < 0 ? '-' : ' ';
            return Bytes(text + at, sizeof text - static_cast<std::size_t>(at));
        }
    }

    Leading lead = leadingDigits(std::fabs(x), n + 1);
    char* d = lead.digits;
    int e = lead.exponent;
    if (d[n] >= '5') {  // half away from zero: the dropped part is at least one half
        int i = n - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            d[0] = '1';
            ++e;
        }
    }
    int k = n;
    while (k > 1 && d[k - 1] == '0') --k;

    Text out;
    out.put(x < 0 ? '-' : ' ');
    if (k <= e && e <= n) {
        out.put(d, k);
        out.zeros(e - k);
    } else if (e > n) {
        putExponentForm(out, d, k, "E+", e - 1);
    } else if (k - e > n) {
        putExponentForm(out, d, k, "E-", 1 - e);
    } else if (e > 0) {
        out.put(d, e);
        out.put('.');
        out.put(d + e, k - e);
    } else {
        out.put('.');
        out.zeros(-e);
        out.put(d, k);
    }
    out.put(' ');
    return out.bytes();
}

Bytes numberToText(Real x) {
    Bytes s = formatNumber(x, 7);
    s.pop_back();
    return s;
}

namespace {

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

Real radixNumber(const Bytes& s, std::size_t i) {
    int base = 8;
    if (i < s.size()) {
        switch (s[i]) {
        case 'H':
        case 'h':
            base = 16;
            ++i;
            break;
        case 'B':
        case 'b':
            base = 2;
            ++i;
            break;
        case 'O':
        case 'o':
        case 'Q':
        case 'q':
            base = 8;
            ++i;
            break;
        default: break;
        }
    }
    unsigned value = 0;
    for (; i < s.size(); ++i) {
        int d = digitValue(s[i]);
        if (d >= base) break;
        unsigned next = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (next > 0xFFFFU) break;
        value = next;
    }
    return static_cast<Real>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

}  // namespace

Real textToNumber(const Bytes& s) {
    std::size_t i = 0;
    while (i < s.size() && isSkipped(s[i])) ++i;
    if (i < s.size() && s[i] == '&') return radixNumber(s, i + 1);

    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    constexpr int maxSignificant = 18;
    char digits[maxSignificant + 1];
    int count = 0;
    long long scale = 0;  // power of ten applied to the digits read
    bool anyDigit = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        anyDigit = true;
        if (count == 0 && c == '0') {
            if (point) --scale;  // a leading zero after the point
            continue;
        }
        if (count < maxSignificant) {
            digits[count++] = c;
            if (point) --scale;
        } else if (!point) {
            ++scale;  // beyond the digits used: only the magnitude counts
        }
    }
    if (!anyDigit) return 0;

    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        long long exponent = 0;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
            if (exponent <= 9999) exponent = exponent * 10 + (s[j] - '0');
        }
        if (exponent > 9999) exponent = 9999;
        scale += expNegative ? -exponent : exponent;
    }
    if (count == 0) return 0;

    // Digits and exponent only, so the C locale's decimal point never matters;
    // strtold rounds correctly to nearest.
    char text[maxSignificant + 32];
    std::memcpy(text, digits, static_cast<std::size_t>(count));
    char* p = text + count;
    *p++ = 'e';
    if (scale < 0) *p++ = '-';
    unsigned long long mag = scale < 0 ? 0ULL - static_cast<unsigned long long>(scale)
                                       : static_cast<unsigned long long>(scale);
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    while (n > 0) *p++ = buf[--n];
    *p = '\0';
    Real value = std::strtold(text, nullptr);
    return negative ? -value : value;
}

Real parseNumericInput(const Bytes& s) { return textToNumber(s); }

}  // namespace sorvek
