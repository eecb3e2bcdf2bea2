// How the terminal shows pixel screens (PCIO_GRAPHICS): as characters
// (braille dots, half blocks) or as images (sixel, the kitty protocol).
#pragma once

namespace pc {

enum class GraphicsStyle { braille, halfblock, sixel, kitty };

inline bool imageStyle(GraphicsStyle style) {
    return style == GraphicsStyle::sixel || style == GraphicsStyle::kitty;
}

}  // namespace pc
