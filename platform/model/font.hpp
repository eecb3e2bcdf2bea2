// An 8 x 8 bitmap font for drawing text into pixel images.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// Row r (0 = top) of the glyph of byte b; bit 7 is the leftmost pixel.
const std::array<std::uint8_t, 8>& glyphRows(std::uint8_t b);

}  // namespace pc
