// How the terminal shows pixel screens (PCIO_GRAPHICS).
#pragma once

namespace pc {

enum class GraphicsStyle { braille, halfblock };

}  // namespace pc
