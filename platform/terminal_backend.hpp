// The terminal back end: our own, on termios and xterm-compatible sequences.
#pragma once
#include <memory>

#include "platform/backend.hpp"
#include "platform/graphics_style.hpp"

namespace pc {

// Takes over the controlling terminal (standard input and output). Throws
// StartupError when they are not a terminal.
std::unique_ptr<Backend> makeTerminalBackend(GraphicsStyle style);

}  // namespace pc
