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
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = startValue;
};

}  // namespace sorvek
