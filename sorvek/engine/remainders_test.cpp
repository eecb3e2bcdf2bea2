#include "sorvek/engine/remainders.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace sorvek {
namespace {

// Every number the quick paths take a remainder of is below 2^16.
TEST(Divisor, EveryRemainderBelow65536IsExact) {
    for (std::uint32_t d = 1; d < 256; ++d) {
        const Divisor& by = smallDivisors[d];
        ASSERT_EQ(by.divisor(), d);
        for (std::uint32_t n = 0; n < 65536; ++n)
            ASSERT_EQ(by.remainder(n), int(n % d)) << n << " mod " << d;
    }
    // The levels go up to 32767: a spread of them, and the largest.
    for (std::uint32_t d = 256; d < 32768; d += d < 4096 ? 37 : 1009) {
        const Divisor by(d);
        for (std::uint32_t n = 0; n < 65536; ++n)
            ASSERT_EQ(by.remainder(n), int(n % d)) << n << " mod " << d;
    }
    const Divisor largest(32767);
    for (std::uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(largest.remainder(n), int(n % 32767)) << n;
    for (std::uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(by95.remainder(n), int(n % 95)) << n;
}

// The tables serve keystring lengths and the alphabet: every n they hold.
TEST(RemainderTable, EveryRemainderBelow32768IsExact) {
    for (std::uint32_t d : {1u, 2u, 7u, 94u, 95u, 96u, 200u, 254u, 255u}) {
        const RemainderTable table(d);
        ASSERT_EQ(table.divisor(), d);
        for (std::uint32_t n = 0; n < RemainderTable::size; ++n)
            ASSERT_EQ(table.remainder(n), int(n % d)) << n << " mod " << d;
    }
    for (std::uint32_t n = 0; n < RemainderTable::size; ++n)
        ASSERT_EQ(table95.remainder(n), int(n % 95)) << n;
}

}  // namespace
}  // namespace sorvek
