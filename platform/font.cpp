#include "font.hpp"

namespace pc {

// Placeholder: every glyph a filled box until the real font lands.
const std::array<std::uint8_t, 8>& glyphRows(std::uint8_t) {
    static const std::array<std::uint8_t, 8> box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    return box;
}

}  // namespace pc
