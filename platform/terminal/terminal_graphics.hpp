// Pixel screens on a character terminal: braille (2 x 4 dots per cell) or
// half blocks (1 x 2 per cell), scaled so that the 25 text rows fill 25
// terminal rows and the width fills 80 columns. A dot is on when any pixel
// that maps into it is on, so single points survive the scaling down.
#pragma once
#include "platform/model/display.hpp"
#include "platform/terminal/graphics_style.hpp"
#include "platform/terminal/terminal_frame.hpp"

namespace pc {

// Fills the frame (80 columns, frameRows() rows) from the pixel plane and
// lays the text grid over it. A 40-column grid gives each text cell two
// terminal columns; a run of text (words with single blanks between them)
// is drawn packed from the column where it starts, so it reads as text, and
// the columns its area has left over show the pixels.
void composePixels(const Display& display, GraphicsStyle style, TermFrame& frame);

// The braille character of a 2 x 4 dot pattern; bit (dy * 2 + dx) of dots
// is the dot in column dx (0, 1) and row dy (0-3).
char32_t brailleOf(unsigned dots);

}  // namespace pc
