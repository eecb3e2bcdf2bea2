// A screen for checking a terminal: the 256 code page 437 glyphs, the 16
// foreground and 8 background colours with blink, the line editor and the
// PC key event of every key pressed. Started instead of the cipher when
// SORVEK_TERMINAL_CHECK is set.
#pragma once
#include "sorvek/services/services.hpp"

namespace sorvek {

// Returns when ESC is pressed at the keys. Its errors are untrapped: no job
// runs here.
void terminalCheck(Services& services);

}  // namespace sorvek
