// The terminal back end: our own, on termios and xterm-compatible sequences.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/model/backend.hpp"
#include "platform/terminal/graphics_style.hpp"

namespace pc {

// Takes over the controlling terminal (standard input and output). Throws
// StartupError when they are not a terminal. Pixel screens are shown as
// forced, else as the terminal says it can show them (braille where it
// says nothing).
std::unique_ptr<Backend> makeTerminalBackend(std::optional<GraphicsStyle> forced);

// PCIO_GRAPHICS: nothing (empty) or one of braille, halfblock, sixel, kitty;
// throws StartupError for anything else.
std::optional<GraphicsStyle> parseGraphicsSetting(const std::string& value);

}  // namespace pc
