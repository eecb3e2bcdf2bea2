#include "numberer/input_stack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs.hpp"
#include "numberer/driver.hpp"
#include "numberer/filenames.hpp"

namespace numberer {

namespace {

constexpr unsigned char endOfFileByte = 26;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char lineFeed = 10;

// The path a name reaches: expanded against the current directory, then
// matched whatever the case of its letters.
std::string PathOf(std::string_view name) {
    return pc::fs::resolveName(ExpandFileName(name).fullName);
}

int ConditionNumber(pc::fs::Condition condition) {
    using pc::fs::Condition;
    switch (condition) {
    case Condition::fileNotFound: return 2;
    case Condition::pathNotFound: return 3;
    case Condition::tooManyOpenFiles: return 4;
    case Condition::accessDenied: return 5;
    case Condition::invalidHandle: return 6;
    case Condition::outOfMemory: return 8;
    case Condition::invalidDrive: return 15;
    case Condition::notSameDevice: return 17;
    case Condition::writeProtected: return 150;
    case Condition::driveNotReady: return 152;
    case Condition::mediaError: return 154;
    case Condition::outOfPaper: return 159;
    case Condition::generalFailure: return 162;
    case Condition::diskFull: return 101;
    }
    return 5;
}

}  // namespace

int FileErrorNumber(FileOperation operation, int err) {
    switch (operation) {
    case FileOperation::open:
    case FileOperation::create:
        return ConditionNumber(pc::fs::conditionFromErrno(err));
    case FileOperation::read:
        return 100;
    case FileOperation::write:
    case FileOperation::close:
        return 101;
    }
    return 101;
}

void ThrowFileError(FileOperation operation, int err, std::string_view name) {
    static constexpr std::array<std::string_view, 5> verbs{"opening", "creating", "reading",
                                                           "writing", "closing"};
    const int number = FileErrorNumber(operation, err);
    std::string message = "File error " + std::to_string(number) + " " +
                          std::string(verbs[static_cast<std::size_t>(operation)]) + " " +
                          FileNamePart(name);
    throw FileError{number, std::move(message)};
}

void TrimBlanks(std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    std::size_t start = 0;
    while (start < end && isBlank(text[start]))
        ++start;
    text.erase(end);
    text.erase(0, start);
}

void UpperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

bool SameFile(std::string_view a, std::string_view b) {
    const std::string pathA = PathOf(a);
    const std::string pathB = PathOf(b);
    if (pathA == pathB)
        return true;
    struct stat infoA {}, infoB {};
    return ::stat(pathA.c_str(), &infoA) == 0 && ::stat(pathB.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

void InputFile::Open(std::string_view name) {
    name_.assign(name);
    const std::string path = PathOf(name);
    // Opened without waiting, as the existence test opens it, so that a named
    // pipe without a writer reads as empty instead of stopping the run; the
    // reads themselves block as usual.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowFileError(FileOperation::open, errno, name);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int err = errno;
        ::close(fd);
        ThrowFileError(FileOperation::open, err, name);
    }
    fd_ = fd;
    position_ = filled_ = 0;
    atEnd_ = false;
}

bool InputFile::Refill() {
    if (atEnd_)
        return false;
    ssize_t got;
    do
        got = ::read(fd_, buffer_, fileBufferSize);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        ThrowFileError(FileOperation::read, errno, name_);
    position_ = 0;
    filled_ = static_cast<std::size_t>(got);
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

bool InputFile::HasMoreLines() {
    if (atEnd_ || (position_ == filled_ && !Refill()))
        return false;
    if (buffer_[position_] == endOfFileByte) {
        atEnd_ = true;
        return false;
    }
    return true;
}

void InputFile::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        if (position_ == filled_ && !Refill())
            return;
        // Scan the buffered part for the end of the line in one go.
        const unsigned char* start = buffer_ + position_;
        const unsigned char* stop = buffer_ + filled_;
        const unsigned char* p = start;
        while (p != stop && *p != carriageReturn && *p != endOfFileByte)
            ++p;
        const std::size_t room = maxTextLength - line.size();
        line.append(reinterpret_cast<const char*>(start),
                    std::min(room, static_cast<std::size_t>(p - start)));
        position_ += static_cast<std::size_t>(p - start);
        if (p == stop)
            continue;
        if (*p == endOfFileByte) {
            atEnd_ = true;
            return;
        }
        ++position_;  // the carriage return
        if ((position_ < filled_ || Refill()) && buffer_[position_] == lineFeed)
            ++position_;
        return;
    }
}

void InputFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowFileError(FileOperation::close, errno, name_);
}

void InputFile::Abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void InputStack::Attach(unsigned char* buffers) {
    for (int level = 1; level <= inputLevels; ++level)
        file(level).Attach(buffers + static_cast<std::size_t>(level - 1) * fileBufferSize);
}

void InputStack::Push(std::string_view name) {
    file(depth_ + 1).Open(name);
    ++depth_;
    names_[static_cast<std::size_t>(depth_ - 1)].assign(name);
}

void InputStack::Pop() {
    names_[static_cast<std::size_t>(depth_ - 1)].clear();
    InputFile& closing = top();
    --depth_;
    closing.Close();
}

void InputStack::Abandon() {
    for (; depth_ > 0; --depth_) {
        top().Abandon();
        names_[static_cast<std::size_t>(depth_ - 1)].clear();
    }
}

bool OpenInputFile(Job& job, std::string_view name) {
    InputStack& input = job.input;
    if (input.depth() >= inputLevels)
        return false;
    // The output file is never read: neither under its own name nor under
    // any other name that reaches it, since pass 2 replaces it.
    const std::string& outputName = job.settings.outputName;
    if (name == outputName || (!outputName.empty() && SameFile(name, outputName)))
        return false;
    for (int level = 1; level <= input.depth(); ++level)
        if (name == input.name(level))
            return false;
    if (!FileExists(name))
        return false;
    input.Push(name);
    job.screen.ShowText(InputLevelField(input.depth()), FileNamePart(name));
    return true;
}

bool InputExhausted(Job& job) {
    InputStack& input = job.input;
    while (input.depth() > 0 && !input.top().HasMoreLines()) {
        const int level = input.depth();
        input.Pop();
        job.screen.ShowText(InputLevelField(level), {});
    }
    return input.depth() == 0;
}

}  // namespace numberer
