#include "platform/raster/palette.hpp"

#include <algorithm>

namespace pc {

namespace {

// The PC colour of colour number `colour` in a palette of `colors`.
int paletteEntry(int colors, int colour) {
    switch (colors) {
    case 2: return colour ? 15 : 0;
    case 4: {
        // Black, light cyan, light magenta, white.
        static constexpr int four[4] = {0, 11, 13, 15};
        return four[colour & 3];
    }
    default: return colour & 15;
    }
}

}  // namespace

std::array<std::uint8_t, 3> pcRgb(int pc) {
    // clang-format off
    static constexpr std::array<std::array<std::uint8_t, 3>, 16> sixteen = {{
        {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
        {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
        {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
    // clang-format on
    return sixteen[static_cast<std::size_t>(pc & 15)];
}

int pixelColour(const ScreenGeometry& g, int colour) {
    if (colour <= 0) return 0;
    if (g.monochrome) {
        // Normal, blinking and intensified video of the monochrome screen.
        static constexpr int mono[4] = {0, 7, 7, 15};
        return mono[colour & 3];
    }
    return paletteEntry(g.colors, colour);
}

int pixelTextColour(const ScreenGeometry& g, std::uint8_t attr) {
    int c = attr & 15;
    c = std::min(c, g.colors - 1);
    // Text in colour 0 would not show on the black screen.
    if (c == 0) c = g.colors - 1;
    return pixelColour(g, c);
}

std::array<std::uint8_t, 3> imageRgb(const ScreenGeometry& g, int colour) {
    return pcRgb(paletteEntry(g.colors, colour));
}

}  // namespace pc
