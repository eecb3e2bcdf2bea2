// The pseudorandom generator. Its exact sequence is part of every ciphertext
// made with "(U)se pseudorandom generator", and the random keyfile
// characters come from it.
#pragma once
#include <cstdint>

#include "sorvek/services/numbers.hpp"

namespace sorvek {

class RandomGenerator {
public:
    static constexpr std::uint32_t startValue = 2463534242u;  // never to change
    RandomGenerator() { reset(); }
    void reset() { state_ = startValue; }
    // state = 134775813 * state + 1 (mod 2^32); u = (state >> 1) / 2^31.
    Real next();
    // Advances like next() and gives the integer part of u * range (range
    // from 1 to 2^32 - 1), computed on integers: (state >> 1) * range / 2^31,
    // which is exact.
    std::uint32_t nextBelow(std::uint32_t range) {
        state_ = 134775813u * state_ + 1u;
        return static_cast<std::uint32_t>((std::uint64_t(state_ >> 1) * range) >> 31);
    }
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = startValue;
};

}  // namespace sorvek
