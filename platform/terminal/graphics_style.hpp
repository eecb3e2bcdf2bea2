// How the terminal shows pixel screens (PCIO_GRAPHICS): as characters
// (braille dots, half blocks) or as images (sixel, the kitty protocol).
#pragma once

namespace pc {

enum class GraphicsStyle { braille, halfblock, sixel, kitty };

inline bool imageStyle(GraphicsStyle style) {
    return style == GraphicsStyle::sixel || style == GraphicsStyle::kitty;
}

// The largest cell an image is laid out for, in pixels: twice what a large
// font on a dense screen takes. A terminal that reports more is broken (or
// lies), and an image of 80 x 25 such cells would not fit in memory.
constexpr int largestCellWidth = 64, largestCellHeight = 128;

inline bool cellSizeInRange(long width, long height) {
    return width >= 1 && width <= largestCellWidth && height >= 1 && height <= largestCellHeight;
}

}  // namespace pc
