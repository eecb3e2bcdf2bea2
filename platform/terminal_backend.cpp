/*
 * Makes no back end: every call throws StartupError, whatever the style.
 */
#include "terminal_backend.hpp"

#include "machine.hpp"

namespace pc {

std::unique_ptr<Backend> makeTerminalBackend(GraphicsStyle) {
    throw StartupError("the terminal back end is not built yet");
}

}  // namespace pc
