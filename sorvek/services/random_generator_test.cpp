/*
 * Pins the generator's output to fixed numbers, so that a change in the recurrence, the start
 * value or the scaling fails here. One test follows the state step by step, one checks the
 * fractions, and one runs two generators side by side to compare integer draws with real ones.
 */
#include "sorvek/services/random_generator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(Random, TheSequenceFromTheStartValueIsFixed) {
    // The recurrence worked out by hand from 2463534242.
    constexpr std::array<std::uint32_t, 10> states = {
        4089726763u, 2296352728u, 826879801u, 4103032862u, 487327895u,
        3261204212u, 790622917u,  586502618u, 2345599299u, 2580124240u};
    sorvek::RandomGenerator random;
    EXPECT_EQ(random.state(), 2463534242u);
    // The second pass must repeat the first, which shows that reset restores the start value.
    for (int job = 0; job < 2; ++job) {
        for (std::uint32_t s : states) {
            const sorvek::Real u = random.next();
            EXPECT_EQ(random.state(), s);
            // The result comes from the state after the step; its upper 31 bits over 2^31 are
            // exact and stay below 1.
            EXPECT_EQ(u, sorvek::Real(s >> 1) / 2147483648.0L);
            EXPECT_GE(u, 0);
            EXPECT_LT(u, 1);
        }
        random.next();  // whatever was drawn, a reset starts over
        random.reset();
        random.reset();
    }
}

TEST(Random, TheFirstNumbersAsFractions) {
    sorvek::RandomGenerator random;
    EXPECT_EQ(random.next(), 2044863381.0L / 2147483648.0L);
    EXPECT_EQ(random.next(), 1148176364.0L / 2147483648.0L);
    // The callers' letter index: floor(u * 95) exactly.
    random.reset();
    for (int i = 0; i < 1000; ++i) {
        const sorvek::Real u = random.next();
        // 31 bits times 95 fit the significand of the real, so truncating the product equals the
        // integer shift. The first draw gives 90.
        EXPECT_EQ(static_cast<long long>(u * 95),
                  (static_cast<long long>(random.state() >> 1) * 95) >> 31);
    }
}

TEST(Random, TheIntegerTermIsTheIntegerPartOfTheReal) {
    for (const std::uint32_t range : {1u, 2u, 95u, 256u, 32767u, 4294967295u}) {
        // Both start from the same state, and each must advance by one step per draw to stay
        // comparable.
        sorvek::RandomGenerator real, integer;
        for (int i = 0; i < 100000; ++i) {
            const sorvek::Real u = real.next();
            // Even the widest range needs only 31 + 32 = 63 bits, so the real product is exact and
            // truncates to the expected integer.
            ASSERT_EQ(static_cast<long long>(integer.nextBelow(range)),
                      static_cast<long long>(u * range))
                << "range " << range << ", draw " << i;
            ASSERT_EQ(integer.state(), real.state());
        }
    }
}

}  // namespace
