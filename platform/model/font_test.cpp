/*
 * Checks the font by its bitmaps: printable bytes have distinct glyphs, the other bytes tried
 * share a box, and 0, 255 and the space are blank.
 */
#include "platform/model/font.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

int pixels(const std::array<std::uint8_t, 8>& g) {
    int n = 0;
    for (auto row : g) n += __builtin_popcount(row);
    return n;
}

TEST(Font, EveryPrintableByteHasItsOwnGlyph) {
    std::set<std::array<std::uint8_t, 8>> seen;
    // Starts at 33 because the space, 32, is blank and is checked after the loop.
    for (int b = 33; b < 127; ++b) {
        const auto& g = pc::glyphRows(std::uint8_t(b));
        EXPECT_GT(pixels(g), 3) << b;
        // insert reports false when the same eight rows are already in the set.
        EXPECT_TRUE(seen.insert(g).second) << "same glyph as another: " << b;
    }
    EXPECT_EQ(pixels(pc::glyphRows(' ')), 0);
}

TEST(Font, ShapesOfAFewLetters) {
    // Bit 7 is the leftmost pixel.
    const std::array<std::uint8_t, 8> h = {0xCC, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0xCC, 0x00};
    EXPECT_EQ(pc::glyphRows('H'), h);
    const std::array<std::uint8_t, 8> underscore = {0, 0, 0, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(pc::glyphRows('_'), underscore);
    EXPECT_EQ(pc::glyphRows('~')[0], 0x76);
}

TEST(Font, OtherBytesAreABoxOrBlank) {
    const auto& box = pc::glyphRows(1);
    EXPECT_GT(pixels(box), 0);
    for (int b : {2, 31, 127, 128, 200, 254}) EXPECT_EQ(pc::glyphRows(std::uint8_t(b)), box) << b;
    EXPECT_EQ(pixels(pc::glyphRows(0)), 0);
    EXPECT_EQ(pixels(pc::glyphRows(255)), 0);
}

}  // namespace
