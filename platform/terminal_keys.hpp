// Turns the bytes a terminal sends for keys into PC key events. Pure: the
// terminal back end feeds it what read() returned and asks for keys; the
// timing of a lone ESC is the caller's business (see flush()).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.hpp"

namespace pc {

class KeyDecoder {
public:
    // Appends bytes as they came from the terminal.
    void feed(std::string_view bytes);
    // The next complete key, or nothing when the buffer is empty or holds only
    // the start of a sequence. Sequences of keys the PC did not have are
    // dropped silently.
    std::optional<KeyEvent> next();
    // The buffer holds the start of a sequence (ESC, ESC [, part of a UTF-8
    // character) that more bytes may complete.
    bool incomplete() const { return !buffer_.empty(); }
    // No more bytes came in time: what is buffered is taken as typed, so a
    // lone ESC becomes the Esc key. Keys it completes come from next().
    void flush() { flushing_ = true; }

private:
    std::string buffer_;
    bool flushing_ = false;
};

// The code page 437 byte of a Unicode character typed at the keyboard, or
// nothing when code page 437 has no such character (bytes 128 to 255 only;
// the control range is typed as control bytes).
std::optional<std::uint8_t> cp437FromUnicode(char32_t cp);

}  // namespace pc
