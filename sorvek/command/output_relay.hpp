// The standard output of a command line job through a pipe of its own, so
// that the bytes are seen on their way: counted for the control bytes no
// text holds, and, onto a terminal, shown as the PC's screen shows a text
// (pc::TerminalText) rather than written raw.
#pragma once
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/model/charset.hpp"
#include "platform/model/terminal_text.hpp"

namespace sorvek {

class OutputRelay {
public:
    // Relays to descriptor `to`; as glyphs when `glyphs`, in `charset`.
    OutputRelay(int to, bool glyphs, pc::Charset charset);
    ~OutputRelay();  // finish()
    OutputRelay(const OutputRelay&) = delete;
    OutputRelay& operator=(const OutputRelay&) = delete;

    // The descriptor to write to; -1 when no pipe could be made.
    int input() const { return input_; }
    // The relay's own copy of input() closed: the pipe ends when the last
    // copy of it does.
    void closeInput();
    // Waits until every byte written to the pipe has gone on (every copy of
    // input() closed).
    void finish();

    // After finish: the bytes other than TAB, LF, FF and CR below 32, and
    // DEL; whether the last byte relayed was a line end (true for none);
    // the error of a write that failed (0 for none: the rest was read and
    // dropped then).
    std::uint64_t controlBytes() const { return controls_; }
    bool endsWithLine() const { return endsWithLine_; }
    int error() const { return error_; }

private:
    void run();

    int to_, input_ = -1, output_ = -1;
    bool glyphs_;
    pc::TerminalText text_;
    std::uint64_t controls_ = 0;
    bool endsWithLine_ = true;
    int error_ = 0;
    std::optional<std::thread> thread_;
};

// Whether a byte is a control byte that no text holds.
inline bool notInText(unsigned char b) {
    return (b < 32 && b != '\t' && b != '\n' && b != '\f' && b != '\r') || b == 127;
}

}  // namespace sorvek
