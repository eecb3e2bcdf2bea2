// The rasteriser: a pixel screen as one image, its text drawn into the
// pixels in the 8 x 8 font.
#pragma once
#include <string>

#include "platform/model/display.hpp"

namespace pc {

// The pixel plane with the text drawn in, as a binary PPM (P6) image in the
// colours of imageRgb.
std::string pixelImage(const Display& display);

}  // namespace pc
