// A screen for checking a terminal: code page 437 glyphs, colours, the line
// editor and the PC key event of every key pressed. Started instead of the
// cipher when SORVEK_TERMINAL_CHECK is set.
#pragma once
#include "sorvek/services/services.hpp"

namespace sorvek {

// Ends with error 53 raised on purpose, so the untrapped-error report can be
// seen too.
[[noreturn]] void terminalCheck(Services& services);

}  // namespace sorvek
