// Key events of the PC keyboard: an ASCII byte, or 0 and a scan code.
#pragma once
#include <cstdint>

namespace pc {

struct KeyEvent {
    std::uint8_t ascii = 0;  // 0 for keys without an ASCII byte
    std::uint8_t scan = 0;   // the PC scan code; 0 when unknown (ordinary keys)

    bool extended() const { return ascii == 0; }
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68;
inline constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116;
}  // namespace scan

inline constexpr KeyEvent extendedKey(std::uint8_t scanCode) { return {0, scanCode}; }
inline constexpr KeyEvent asciiKey(std::uint8_t byte) { return {byte, 0}; }

}  // namespace pc
