#include "sorvek/engine/key_stream.hpp"
#include "sorvek/job/lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sorvek/engine/quick_key_step.hpp"
#include "sorvek/job/printing.hpp"
#include "platform/model/dosfs.hpp"

namespace sorvek {

namespace {

// Character `position` (from 1) of `text` becomes `code`; 5 outside the text.
void putAt(Bytes& text, Int16 position, Int16 code) {
    const int p = position.value();
    if (p < 1 || p > static_cast<int>(text.size())) raiseError(err::illegalFunctionCall);
    text[p - 1] = static_cast<char>(code.value());
}

// A keyfile that fails while the run reads it stops the run: the key stream
// would no longer be the one a decryption computes. Elsewhere the job goes on
// after the failing operation.
void keyfileFailed(Job& job) {
    if (job.run.on) throw RunBroken{};
}

// A read of the keyfile failed. An empty keyfile (or one that begins with a
// byte 26) fails every read past its end, and has done so from the run's
// start, since every reopening finds the keyfile as it was: the run goes on.
void keyfileReadFailed(Job& job) {
    if (job.lastError().number == err::inputPastEnd) {
        job.forgiveLastError();
        return;
    }
    keyfileFailed(job);
}

// The test of a keyfile's end; a test that fails counts as not at the end.
bool keyfileAtEnd(Job& job) {
    bool atEnd = false;
    if (!job.attempt(
            [&] { atEnd = job.services.files.atEndOfFile(fileNumber::keyfile).value() != 0; }))
        keyfileFailed(job);
    return atEnd;
}

// Whether the keyfile open now is still the one the run recorded: the same
// file, of the same length, never written since (a write in place moves its
// change time, and the key would take the new bytes part-way).
bool keyfileAsRecorded(const FileStatus& now, const FileStatus& recorded) {
    return now.identity == recorded.identity && now.size == recorded.size &&
           now.changeTime == recorded.changeTime;
}

// In the run the keyfile must stay the file it was at the run's start, of the
// same length: the first opening of the run records it.
void checkKeyfileUnchanged(Job& job) {
    if (!job.run.on) return;
    FileStatus now;
    if (!job.attempt([&] { now = job.services.files.status(fileNumber::keyfile); }))
        keyfileFailed(job);
    if (!job.run.keyfile) {
        job.run.keyfile = now;
        return;
    }
    if (!keyfileAsRecorded(now, *job.run.keyfile)) {
        job.run.keyfileChanged = true;
        throw RunBroken{};
    }
}

}  // namespace

std::optional<unsigned char> keyStep(Job& job) {
    {
        FontBuffer font;
        const QuickSources sources = QuickSources::of(job.state, font);
        QuickValues values = QuickValues::of(job, sources);
        // One step alone opens the keyfile again at its end, looking at it;
        // the cipher loop's steps read a short one again from memory.
        values.keyfileHeld = {};
        std::optional<unsigned char> moved;
        if (quickStepFits(values, sources) &&
            quickKeyStep(values, sources, job.services.random, &moved)) {
            values.storeTo(job);
            sources.storeFont(job.state);
            job.lineRan(line::keyStepEnd, 2);
            return moved;
        }
    }
    JobState& s = job.state;
    Services& sv = job.services;

    job.line(line::autokeyStep);
    if (s.autokeyAnswer.value() != 0) job.attempt([&] { s.keySum = s.plainCheck + s.keySum; });

    job.line(line::generatorStep);
    if (s.prngAnswer.value() != 0) {
        job.attempt([&] {
            // The integer part of u * 95 at the generator's full precision.
            const Real u = sv.random.next();
            s.keySum = i16(static_cast<int>(u * alphabetSymbols.value())) + s.keySum;
        });
    }

    job.line(line::keyfileAtEnd);
    if (s.keyfileCycle.value() != 0 && keyfileAtEnd(job)) reopenKeyfile(job);

    job.line(line::keyfileStep);
    if (s.keyfileCycle.value() != 0) {
        if (!job.attempt(
                [&] { s.keySum = i16(sv.files.readByte(fileNumber::keyfile)) + s.keySum; }))
            keyfileReadFailed(job);
        s.keyfilePos += 1;
    }

    job.line(line::keystringStep);
    const Int16 length = s.keytextLength;
    if (length.value() != 0) {
        Int16 i, i2;
        job.attempt([&] { i = s.keytextIndex % length + i16(1); });
        job.attempt([&] { s.keySum = codeAt(s.keytext, i) + s.keySum; });
        job.attempt([&] { i2 = s.keySum % length + i16(1); });
        job.attempt([&] { s.keySum = codeAt(s.keytext, i2) + s.keySum; });
        job.attempt([&] { putAt(s.keytext, i, s.keySum % alphabetSymbols + i16(32)); });
    }

    job.line(line::fontstringStep);
    std::optional<unsigned char> moved;
    if (!s.fontString.empty()) {
        Int16 f, j;
        Int16 t;
        job.attempt([&] { f = s.keySum % alphabetSymbols + i16(1); });
        job.attempt([&] { s.keySum = codeAt(s.fontString, f) + s.keySum; });
        job.attempt(
            [&] { j = s.keySum % (alphabetSymbols - s.keytextIndex % alphabetSymbols) + i16(1); });
        job.attempt([&] { t = codeAt(s.fontString, j); });
        job.attempt([&] {
            // Character j to the end, the ones behind it one place forward.
            codeAt(s.fontString, j);
            auto at = s.fontString.begin() + (j.value() - 1);
            std::rotate(at, at + 1, s.fontString.end());
            moved = static_cast<unsigned char>(t.value());
        });
        job.attempt([&] { s.keySum = t + s.keySum + j; });
    }

    job.line(line::keyStepEnd);
    job.attempt([&] { s.keySum = s.keySum & i16(8191); });
    job.attempt([&] { s.keytextIndex = i16(1) + (s.keytextIndex & i16(16383)); });
    return moved;
}

void checkKeyfileAtRunEnd(Job& job) {
    RunRecord& run = job.run;
    FileTable& files = job.services.files;
    if (!run.on || !run.keyfile || !files.isOpen(fileNumber::keyfile)) return;
    FileStatus now;
    if (!job.attempt([&] { now = files.status(fileNumber::keyfile); }) ||
        !keyfileAsRecorded(now, *run.keyfile))
        run.keyfileChanged = true;
}

void reopenKeyfile(Job& job) {
    JobState& s = job.state;
    FileTable& files = job.services.files;
    job.line(line::keyfileReopened);
    // Still the same file under its name: read again from its first byte,
    // as closing and opening it would, without asking the system twice.
    if (files.rewindInput(fileNumber::keyfile, s.keyfileName)) {
        job.countOperations(2);
    } else {
        if (!job.attempt([&] { files.closeFile(fileNumber::keyfile); })) keyfileFailed(job);
        if (!job.attempt(
                [&] { files.openFile(fileNumber::keyfile, s.keyfileName, FileMode::forInput); }))
            keyfileFailed(job);
    }
    checkKeyfileUnchanged(job);
    // Read again from memory at its ends, as long as it fits its buffer.
    files.holdWhole(fileNumber::keyfile);
    job.run.keyfileHeldBytes = 0;
    // The count stops at its top: a short keyfile may be reopened more than
    // 32767 times, and an overflow here would be retried for ever.
    job.attempt([&] {
        if (s.keyfileCycle.value() < lastKeyfileCycle) s.keyfileCycle += i16(1);
    });
    s.keyfileSize = s.keyfilePos;
    s.keyfilePos = 0;
}

std::int64_t skipPasses(Single skipCount) {
    // A single counts whole numbers exactly up to 2^24, where the count
    // stands still and the skip ends.
    if (!(skipCount >= 1)) return 0;
    if (skipCount >= 16777216.0f) return 16777216;
    return static_cast<std::int64_t>(skipCount);
}

std::int64_t skipCycles(Single skipCount, std::int64_t keyfileLength) {
    const std::int64_t passes = skipPasses(skipCount);
    if (passes == 0) return 1;
    // An empty keyfile is at its end before every read: reopened each time.
    if (keyfileLength <= 0) return 1 + passes;
    return (passes + keyfileLength - 1) / keyfileLength;
}

std::optional<std::int64_t> keyfileLengthUpTo(const Bytes& name, std::int64_t limit) {
    if (name.empty() || name.find('\0') != Bytes::npos) return std::nullopt;
    const std::optional<std::string> path = pc::fs::resolveTypedName(name);
    if (!path) return std::nullopt;
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::int64_t length = 0;
    unsigned char chunk[512];
    while (length < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(sizeof chunk, limit - length));
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto end = std::find(chunk, chunk + n, 26);
        length += end - chunk;
        if (end != chunk + n) break;
    }
    ::close(fd);
    return length;
}

bool skipPastLastCycle(const Bytes& keyfileName, Single skipCount) {
    // Past the last cycle only a keyfile shorter than this can be taken.
    const std::int64_t enough = skipPasses(skipCount) / lastKeyfileCycle + 1;
    const std::optional<std::int64_t> length = keyfileLengthUpTo(keyfileName, enough);
    return length && skipCycles(skipCount, *length) > lastKeyfileCycle;
}

void skipKeyfile(Job& job) {
    JobState& s = job.state;
    job.line(line::keyfileSkipTest);
    if (s.skipCount == 0) return;
    endLine(job);
    printLine(job, {"Wait"});
    endLine(job);
    s.loopCount = 1;
    const std::int64_t passes = skipPasses(s.skipCount);
    std::int64_t done = 0;
    // The skip read the keyfile from its first byte: at its end, keyfilePos
    // is the length of every cycle.
    const bool fromFirst = s.keyfilePos == 0;
    // Each pass goes back to the loop's test in line 90; the read and the
    // counting are line 91.
    for (;;) {
        job.line(line::keyfileSkipTest);
        if (!(s.loopCount <= s.skipCount)) break;
        if (keyfileAtEnd(job)) {
            const std::int64_t length = static_cast<std::int64_t>(s.keyfilePos);
            const std::int64_t left = passes - done;
            if (fromFirst && length > 0 && done == length && left > length) {
                // Whole cycles are counted, not read: each would reopen the
                // keyfile and read the same `length` bytes again.
                const std::int64_t whole = (left - 1) / length;
                reopenKeyfile(job);
                const int cycle = static_cast<int>(
                    std::min<std::int64_t>(s.keyfileCycle.value() + whole, lastKeyfileCycle));
                s.keyfileCycle = i16(cycle);
                s.keyfileSize = static_cast<Single>(length);
                done += whole * length;
                s.loopCount = static_cast<Single>(done + 1);
            } else {
                reopenKeyfile(job);
            }
        }
        job.line(line::keyfileSkipRead);
        if (!job.attempt([&] { job.services.files.readByte(fileNumber::keyfile); }))
            keyfileReadFailed(job);
        s.keyfilePos += 1;
        ++done;
        const Single before = s.loopCount;
        s.loopCount += 1;
        if (s.loopCount == before) break;
    }
}

}  // namespace sorvek
