// The colours of pixel screens: the 16 colours of the PC as RGB, and the
// PC colour in which each colour number of a screen is shown.
#pragma once
#include <array>
#include <cstdint>

#include "platform/model/display.hpp"

namespace pc {

// The RGB of a PC colour (0-15).
std::array<std::uint8_t, 3> pcRgb(int pcColour);

// The PC colour (0-15) in which colour number `colour` of a screen is shown:
// 2-colour screens white on black; 4-colour screens black, light cyan,
// light magenta, white; the monochrome screen grey and white.
int pixelColour(const ScreenGeometry& geometry, int colour);
// The PC colour of text written with attribute attr on a pixel screen.
int pixelTextColour(const ScreenGeometry& geometry, std::uint8_t attr);

// The RGB of colour number `colour` in the image of a snapshot: as
// pixelColour, but the monochrome screen in the 4-colour palette.
std::array<std::uint8_t, 3> imageRgb(const ScreenGeometry& geometry, int colour);

}  // namespace pc
