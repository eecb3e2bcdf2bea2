// Turns the bytes a terminal sends for keys into PC key events. Pure: the
// terminal back end feeds it what read() returned and asks for keys; the
// timing of a lone ESC is the caller's business (see flush()).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/keys.hpp"
#include "platform/model/charset.hpp"

namespace pc {

class KeyDecoder {
public:
    // Characters above ASCII are read in the terminal's character set.
    explicit KeyDecoder(Charset charset = Charset::utf8) : charset_(charset) {}

    // Appends bytes as they came from the terminal.
    void feed(std::string_view bytes);
    // The same for the bytes of one read of the terminal. Three or more
    // characters that arrive together are a paste the terminal did not
    // bracket (no hand types that fast; a key's escape sequence does not
    // count): decoded as a bracketed paste is, for blocking reads only.
    void feedRead(std::string_view bytes);
    // The next complete key, typed or pasted, or nothing when the buffer is
    // empty or holds only the start of a sequence. Sequences of keys the PC
    // did not have are dropped silently.
    std::optional<KeyEvent> next();
    // The same for a poll: typed keys only. While the next key came in a
    // paste there is none: a paste is for blocking reads, and what was typed
    // after it waits behind it.
    std::optional<KeyEvent> nextTyped();
    // Whether next() would give a key (which stays queued).
    bool keyReady() { return ahead().has_value(); }
    // Whether nextTyped() would give a key (which stays queued).
    bool typedKeyReady();
    // Nothing fed is left, decoded or not: next() and nextTyped() give
    // nothing. A cheap test for a poll.
    bool holdsNothing() const { return !ahead_ && decoded_.empty() && buffered().empty(); }
    // The buffer holds the start of a sequence (ESC, ESC [, part of a UTF-8
    // character, an 8-bit Alt key) that more bytes may complete, and only
    // time can tell. Not within a paste (its end marker will come), nor
    // once flushed.
    bool incomplete() const { return !inPaste_ && !flushing_ && !buffered().empty(); }
    // No more bytes came in time: what is buffered is taken as typed, so a
    // lone ESC becomes the Esc key. Keys it completes come from next().
    void flush() { flushing_ = true; }

private:
    struct Decoded {
        KeyEvent key;
        bool pasted = false;
    };
    std::optional<Decoded> decode();
    std::optional<Decoded>& ahead();
    // Whether the bytes hold three or more characters outside sequences,
    // and no start of a bracketed paste.
    bool typedAtOnce(std::string_view bytes) const;
    // The bytes fed and not yet decoded.
    std::string_view buffered() const { return std::string_view(buffer_).substr(taken_); }

    Charset charset_;
    std::string buffer_;
    std::size_t taken_ = 0;         // the bytes of buffer_ decoded already
    std::optional<Decoded> ahead_;  // decoded, not yet taken
    std::deque<Decoded> decoded_;   // decoded before ahead_ was asked for, behind it
    bool flushing_ = false;
    bool inPaste_ = false;      // between ESC [ 200 ~ and ESC [ 201 ~
    bool unbracketed_ = false;  // the buffer holds (the rest of) a paste without brackets
    bool pastedCr_ = false;     // the last pasted byte was CR: a LF after it is the same line end
};

// The code page 437 byte of a Unicode character typed at the keyboard, or
// nothing when code page 437 has no such character (bytes 128 to 255 only;
// the control range is typed as control bytes).
std::optional<std::uint8_t> cp437FromUnicode(char32_t cp);

// The PC's key for Alt held with the key that types this ASCII byte (Shift
// makes no difference, as on the PC), or nothing where the PC has none.
std::optional<KeyEvent> altKey(unsigned char c);

}  // namespace pc
