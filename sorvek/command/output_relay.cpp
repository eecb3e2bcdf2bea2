/*
 * Copies what arrives in a pipe to another descriptor on a thread of its own, examining the bytes
 * on the way and converting them for a terminal if asked. The thread stops at the pipe's end, so
 * finish can return only once every copy of the write end is closed. The results are shared
 * without a lock and may be read only after that join.
 */
#include "sorvek/command/output_relay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sorvek {

OutputRelay::OutputRelay(int to, bool glyphs, pc::Charset charset)
    : to_(to), glyphs_(glyphs), text_(charset) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    output_ = ends[0];
    input_ = ends[1];
    thread_.emplace([this] { run(); });
}

OutputRelay::~OutputRelay() { finish(); }

void OutputRelay::closeInput() {
    if (input_ < 0) return;
    ::close(input_);
    input_ = -1;
}

void OutputRelay::finish() {
    closeInput();
    if (thread_) {
        thread_->join();
        thread_.reset();
    }
    // Closed only after the join, since the thread reads from it until then.
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

void OutputRelay::run() {
    unsigned char buffer[65536];
    std::string shown;
    auto send = [&](const char* data, std::size_t size) {
        while (size > 0 && error_ == 0) {
            const ssize_t n = ::write(to_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so EIO stands in to stop the loop.
                error_ = n < 0 ? errno : EIO;
                break;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    };
    for (;;) {
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto count = static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < count; ++i) controls_ += notInText(buffer[i]);
        // Leaving the loop instead would let the pipe fill up and block its writer.
        if (error_ != 0) continue;  // what is left is read, never written
        if (glyphs_) {
            shown.clear();
            text_.append(shown, buffer, count);
            send(shown.data(), shown.size());
        } else {
            send(reinterpret_cast<const char*>(buffer), count);
        }
        endsWithLine_ = buffer[count - 1] == '\n' || buffer[count - 1] == '\r';
    }
    if (glyphs_ && error_ == 0) {
        shown.clear();
        text_.finish(shown);
        send(shown.data(), shown.size());
    }
}

}  // namespace sorvek
