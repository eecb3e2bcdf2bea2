#include "numberer/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/dosfs.hpp"
#include "numberer/driver.hpp"
#include "numberer/filenames.hpp"

namespace numberer {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// The number in decimal, no sign, padding or leading zeros.
std::string_view Decimal(std::int32_t number, std::array<char, 16>& digits) {
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

void AppendCut(std::string& text, std::string_view more) {
    text.append(more.substr(0, maxTextLength - std::min(maxTextLength, text.size())));
}

void AppendCut(std::string& text, char c) {
    if (text.size() < maxTextLength)
        text.push_back(c);
}

// The number and the blank after it. A text that begins with a digit keeps
// the blank even when blanks are eliminated: run together, its digits would
// become part of the line number ("100" and "5 PRINT" would read as line 1005).
void WriteNumber(Job& job, std::int32_t number, std::string_view text) {
    std::array<char, 16> digits;
    job.output.Write(Decimal(number, digits));
    const bool digitFollows = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (!job.settings.eliminateBlanks || digitFollows)
        job.output.Write(" ");
}

}  // namespace

void OutputFile::Create(std::string_view name) {
    name_.assign(name);
    const std::string path = pc::fs::resolveName(ExpandFileName(name).fullName);
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowFileError(FileOperation::create, errno, name);
    fd_ = fd;
    filled_ = 0;
}

void OutputFile::Flush() {
    std::size_t done = 0;
    while (done < filled_) {
        const ssize_t wrote = ::write(fd_, buffer_ + done, filled_ - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int err = wrote < 0 ? errno : ENOSPC;
            // What could not be written is dropped, so a later close does not
            // try again.
            filled_ = 0;
            ThrowFileError(FileOperation::write, err, name_);
        }
        done += static_cast<std::size_t>(wrote);
    }
    filled_ = 0;
}

void OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (filled_ == fileBufferSize)
            Flush();
        const std::size_t part = std::min(bytes.size(), fileBufferSize - filled_);
        std::memcpy(buffer_ + filled_, bytes.data(), part);
        filled_ += part;
        bytes.remove_prefix(part);
    }
}

void OutputFile::Close() {
    if (fd_ < 0)
        return;
    try {
        Flush();
    } catch (...) {
        Abandon();
        throw;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowFileError(FileOperation::close, errno, name_);
}

void OutputFile::Abandon() {
    if (fd_ < 0)
        return;
    try {
        Flush();
    } catch (const FileError&) {
    }
    ::close(fd_);
    fd_ = -1;
}

void SubstituteReferences(Job& job, std::string& text) {
    const bool eliminateBlanks = job.settings.eliminateBlanks;
    const bool suppressComments = job.settings.suppressComments;
    std::string& out = job.rewritten;
    out.clear();
    bool inString = false;
    char previous = ' ';
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"')
            inString = !inString;
        if (inString) {
            AppendCut(out, c);
        } else if (c == ' ') {
            if (!eliminateBlanks && previous != ' ')
                AppendCut(out, c);
        } else if (c == '\'') {
            if (!suppressComments)
                AppendCut(out, std::string_view(text).substr(i));
            break;
        } else if (c == '[') {
            std::size_t close = text.find(']', i + 1);
            if (close == std::string::npos)
                close = size;
            std::string& name = job.reference;
            name.assign(text, i + 1, close - i - 1);
            TrimBlanks(name);
            UpperCase(name);
            std::int32_t number = LookupSymbol(job.symbols, name);
            if (number == 0) {
                job.state.undefinedReference = true;
                ReportError(job, job.state.sourceLineCount, name, "Undefined Symbol");
                number = highestLineNumber;
            }
            std::array<char, 16> digits;
            AppendCut(out, Decimal(number, digits));
            // One blank after a reference is kept.
            previous = '0';
            i = close;
            continue;
        } else {
            AppendCut(out, c);
        }
        previous = c;
    }
    text.swap(out);
}

void WriteNumberedLine(Job& job, std::int32_t number, std::string_view text) {
    WriteNumber(job, number, text);
    job.output.Write(text);
    job.output.Write(lineEnd);
}

void WriteLabelLine(Job& job, std::int32_t number, std::string_view label) {
    WriteNumber(job, number, "'");
    job.output.Write("'");
    if (!job.settings.suppressComments)
        job.output.Write(label);
    job.output.Write(lineEnd);
}

void WriteEndLine(Job& job) {
    job.output.Write("65529 END");
    job.output.Write(lineEnd);
}

}  // namespace numberer
