// Remainders by a divisor fixed in advance, without a division: the quick
// paths of the cipher loop take several a key step, and a division costs as
// much as the rest of the step.
//
// For 0 <= n < 2^16 and 1 <= d < 2^16, n mod d is the high half of
// (c * n mod 2^32) * d, where c is 2^32 / d rounded up: the low half of c * n
// holds the fraction n / d to enough bits that multiplying it by d gives the
// remainder exactly. The tests check every n for every d up to 255.
#pragma once
#include <array>
#include <cstdint>

namespace sorvek {

class Divisor {
public:
    constexpr Divisor() = default;
    // 1 <= d < 2^16. For d = 1, c wraps to 0 and every remainder is 0.
    constexpr explicit Divisor(std::uint32_t d) : d_(d), c_(0xFFFFFFFFu / d + 1u) {}

    constexpr std::uint32_t divisor() const { return d_; }
    // n mod d, for 0 <= n < 2^16.
    constexpr int remainder(std::uint32_t n) const {
        return static_cast<int>((std::uint64_t(c_ * n) * d_) >> 32);
    }

private:
    std::uint32_t d_ = 1, c_ = 0;
};

// The alphabet's 95, for the reflection and the keystring's new characters.
inline constexpr Divisor by95(95);

// Remainders by one divisor from 1 to 255, looked up for 0 <= n < 2^15: one
// load in place of two multiplications, for the remainders that lie on the
// chain from one key step to the next.
class RemainderTable {
public:
    static constexpr std::uint32_t size = 1u << 15;
    constexpr RemainderTable() = default;
    // 1 <= d <= 255.
    constexpr explicit RemainderTable(std::uint32_t d) : d_(d) {
        std::uint32_t r = 0;
        for (std::uint32_t n = 0; n < size; ++n) {
            bytes_[n] = static_cast<std::uint8_t>(r);
            if (++r == d) r = 0;
        }
    }
    // 0 before a divisor is set.
    constexpr std::uint32_t divisor() const { return d_; }
    // n mod d, for 0 <= n < 2^15.
    constexpr int remainder(std::uint32_t n) const { return bytes_[n]; }

private:
    std::uint32_t d_ = 0;
    std::array<std::uint8_t, size> bytes_{};
};

inline constexpr RemainderTable table95(95);

// The divisors 1 to 255, made once: a keystring's length, the fontstring's
// shrinking bound. Index 0 holds the divisor 1 and is not meant to be used.
inline constexpr std::array<Divisor, 256> smallDivisors = [] {
    std::array<Divisor, 256> all{};
    for (std::uint32_t d = 1; d < 256; ++d) all[d] = Divisor(d);
    return all;
}();

}  // namespace sorvek
