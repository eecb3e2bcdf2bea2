/*
 * Keeps the record of one run: a hashed table of label names and their numbers, and the errors
 * that two passes over the same source report. KeepError is where each report ends up; it stores
 * the report in the job, counts it, or in pass 1 hands it to ErrorsAside once that pass keeps no
 * more. In pass 2 it also pairs each report with the one of pass 1 that it repeats, so that the
 * list shows the pair once. The order of calls matters: ForgetErrors, pass 1,
 * BeginRepeatingErrors, pass 2, then SettleErrorLine for the last line. The list functions merge
 * what both passes left in the job and change nothing in it.
 */
#include "numberer/record/job.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <cstring>
#include <unistd.h>
#include <new>
#include <random>
#include <stdexcept>

#include "numberer/base/scratch.hpp"

namespace numberer {

namespace {

// Held only while the job is created and then given back, so that this much is free when the run
// starts.
constexpr std::size_t memoryReserve = 40960;
constexpr std::size_t fileSlots = 1 + inputLevels;

}  // namespace

namespace {

// b must lie between 1 and 63, since a shift of a 64-bit value by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = RotateLeft(v1, 13) ^ v0;
        v0 = RotateLeft(v0, 32);
        v2 += v3;
        v3 = RotateLeft(v3, 16) ^ v2;
        v0 += v3;
        v3 = RotateLeft(v3, 21) ^ v0;
        v2 += v1;
        v1 = RotateLeft(v1, 17) ^ v2;
        v2 = RotateLeft(v2, 32);
    }
    void Take(std::uint64_t m) {
        v3 ^= m;
        Round();
        v0 ^= m;
    }
};

// A new key for each run, from the system's random source.
SymbolTable::HashKey NewHashKey() {
    // Each draw gives 32 bits, so a half of the key takes two, one moved into the upper 32 bits.
    std::random_device source;
    SymbolTable::HashKey key{};
    for (std::uint64_t& half : key)
        half = (std::uint64_t{source()} << 32) ^ std::uint64_t{source()};
    return key;
}

}  // namespace

// The limit is capped because a slot holds the entry's index plus one in 32 bits, with 0 kept for
// a free slot.
SymbolTable::SymbolTable(std::size_t limit)
    : limit_(std::min(limit, indexLimit)), key_(NewHashKey()) {}

// SipHash-1-3 under the run's key: names chosen to share a slot under one
// key spread out under another, so no source can make the lookups slow.
std::size_t SymbolTable::Hash(std::string_view name) const {
    SipState s{key_[0] ^ 0x736f6d6570736575ull, key_[1] ^ 0x646f72616e646f6dull,
               key_[0] ^ 0x6c7967656e657261ull, key_[1] ^ 0x7465646279746573ull};
    // Whole blocks of eight bytes come first: a name of 13 characters gives whole = 8 and leaves
    // five for the last block.
    const std::size_t whole = name.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        // The block is put together byte by byte, lowest byte first, so the result does not depend
        // on the byte order of the machine. The cast keeps characters above 127 from being
        // sign-extended over the other bytes.
        for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(name[i + k]);
        s.Take(m);
    }
    // The low byte of the length fills the top byte. The tail has at most seven bytes and stays
    // below it: for 13 characters, name[12] is shifted by 8 * 4 = 32 bits.
    std::uint64_t last = std::uint64_t{name.size() & 0xff} << 56;
    for (std::size_t k = whole; k < name.size(); ++k)
        last |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * (k - whole));
    s.Take(last);
    s.v2 ^= 0xff;
    s.Round();
    s.Round();
    s.Round();
    return static_cast<std::size_t>(s.v0 ^ s.v1 ^ s.v2 ^ s.v3);
}

// The slots were chosen under the old key, so the key may change only because all of them are
// freed here as well. The slot count stays, so the next job need not grow the index again.
void SymbolTable::Clear() {
    entries_.clear();
    names_.clear();
    std::fill(slots_.begin(), slots_.end(), 0u);
    key_ = NewHashKey();
}

// slotCount must be a power of two, as the mask replaces a division, and greater than the number
// of distinct names, or the search for a free slot would not end. The new index is built aside and
// swapped in last, so running out of memory here leaves the old one in use.
void SymbolTable::Reindex(std::size_t slotCount) {
    std::vector<std::uint32_t> slots(slotCount, 0u);
    // Oldest first, so that each name's slot ends at its newest entry.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string_view name = Name(entries_[i]);
        for (std::size_t slot = Hash(name);; ++slot) {
            std::uint32_t& held = slots[slot & (slotCount - 1)];
            // An equal name means an older entry of that name, and its slot is overwritten.
            // Another name sends the search on to the next slot, wrapping round at the end.
            if (held == 0 || Name(entries_[held - 1u]) == name) {
                held = static_cast<std::uint32_t>(i + 1);
                break;
            }
        }
    }
    slots_.swap(slots);
}

// Adds an entry even when the name exists already; the older one stays in the order of definition,
// but Find no longer reaches it. The place of the new entry is left at its default for the caller
// to fill. The pointer lasts only until the next Append, which may move the entries.
Symbol* SymbolTable::Append(std::string_view name, std::int32_t number) {
    name = name.substr(0, maxTextLength);
    if (entries_.size() >= limit_) return nullptr;
    // Whatever fails for want of memory leaves the table as it was.
    try {
        // Keeps at least half of the slots free. The first entry makes 256 slots; the 129th needs
        // 258, so the index grows to 512. Only the older entries are indexed here, and the new one
        // gets its slot below.
        if (slots_.size() < 2 * (entries_.size() + 1))
            Reindex(std::max<std::size_t>(256, 2 * slots_.size()));
        const std::size_t start = names_.size();
        names_.append(name);
        try {
            entries_.push_back({start, static_cast<std::uint8_t>(name.size()), number, {}});
        } catch (...) {
            // The characters are already appended when the entry fails, so they are taken off
            // again.
            names_.resize(start);
            throw;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    // The newest entry of a name takes its slot.
    const std::size_t mask = slots_.size() - 1;
    // Nothing from here on allocates, so the entry and its slot cannot get out of step.
    for (std::size_t slot = Hash(name);; ++slot) {
        std::uint32_t& held = slots_[slot & mask];
        if (held == 0 || Name(entries_[held - 1u]) == name) {
            held = static_cast<std::uint32_t>(entries_.size());
            return &entries_.back();
        }
    }
}

const Symbol* SymbolTable::Find(std::string_view name) const {
    // Before the first Append there are no slots at all, and the mask would then allow an index
    // outside the vector.
    if (entries_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    // The search ends because Append leaves free slots. The name is not cut here, so one longer
    // than maxTextLength finds nothing, even if its cut form is stored.
    for (std::size_t slot = Hash(name);; ++slot) {
        const std::uint32_t held = slots_[slot & mask];
        if (held == 0) return nullptr;
        const Symbol& entry = entries_[held - 1u];
        if (Name(entry) == name) return &entry;
    }
}

std::int32_t LookupSymbol(const SymbolTable& table, std::string_view name) {
    const Symbol* entry = table.Find(name);
    return entry ? entry->number : 0;
}

Job::Job(Console* console, std::unique_ptr<unsigned char[]> buffers)
    : screen(console), buffers_(std::move(buffers)) {
    output.Attach(buffers_.get());
    // The first slot is the output's; the inputLevels slots after it belong to the input stack.
    input.Attach(buffers_.get() + fileBufferSize);
    for (std::string* work : {&line, &label, &text, &rewritten, &reference})
        work->reserve(maxTextLength + 1);
}

namespace {

// Both blocks are requested without exceptions, so a shortage gives a null job. The reserve is
// still held while the job is built and is released on return.
std::unique_ptr<Job> CreateJobOn(Console* console) {
    // Beyond the five buffers, a block of the reserve must still be free.
    const std::unique_ptr<unsigned char[]> reserve(
        new (std::nothrow) unsigned char[memoryReserve + 1]);
    std::unique_ptr<unsigned char[]> buffers(
        new (std::nothrow) unsigned char[fileSlots * fileBufferSize]);
    if (!reserve || !buffers) return nullptr;
    return std::unique_ptr<Job>(new (std::nothrow) Job(console, std::move(buffers)));
}

}  // namespace

std::unique_ptr<Job> CreateJob(Console& console) { return CreateJobOn(&console); }
std::unique_ptr<Job> CreateJob() { return CreateJobOn(nullptr); }

namespace {

// The errors of the passes, then their warnings: changes made to the
// program that nothing on the screen shows.
constexpr std::array<std::string_view, 7> passMessages{
    "Number Exceeds65529",   "Undefined Symbol", "Include File Ignored", "Duplicate Symbol",
    "Symbol Table Overflow", warningLineCut,     warningTabInString};
// These are positions in passMessages, and IsWarning and the error counts rest on them. A message
// added before the warnings moves both numbers; a new warning must stay within the range.
constexpr std::uint16_t firstWarning = 5, lastWarning = 6;

// The index of the message among the messages of the passes and then the
// job's other ones; a new other one is added.
std::uint16_t MessageIndex(Job& job, std::string_view message) {
    // Messages are matched by their text, so a pass must report exactly the wording of the table.
    // The first message outside it gets number 7 and goes to otherMessages[0]; being past
    // lastWarning, it counts as an error.
    for (std::size_t i = 0; i < passMessages.size(); ++i)
        if (passMessages[i] == message) return static_cast<std::uint16_t>(i);
    std::vector<std::string>& others = job.otherMessages;
    std::size_t i = 0;
    while (i < others.size() && others[i] != message) ++i;
    if (i == others.size()) {
        if (passMessages.size() + i > UINT16_MAX)
            throw std::length_error("too many kinds of error");
        others.emplace_back(message);
    }
    return static_cast<std::uint16_t>(passMessages.size() + i);
}

}  // namespace

ErrorsAside::~ErrorsAside() { Clear(); }

// Back to the state of a new object, so that the next run can use it again. As line_ is -1, the
// first TakeRepeat is sure to read.
void ErrorsAside::Clear() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    in_.clear();
    at_ = 0;
    ended_ = false;
    line_ = -1;
    entries_.clear();
    pending_ = false;
}

namespace {

// What the messages call the file, with the folder TMPDIR names.
std::string AsideName() {
    return "a file in " + ScratchFolder() + " for the errors past the listed ones";
}
// The size at which Put writes its buffer out, and the most that one read asks for.
constexpr std::size_t asidePiece = 1 << 16;

void PutBytes(std::string& out, const void* bytes, std::size_t size) {
    out.append(static_cast<const char*>(bytes), size);
}

}  // namespace

void ErrorsAside::Put(std::int64_t sequence, std::uint16_t message, std::string_view name) {
    // The file is made at the first error set aside, so a run with few errors creates none.
    if (fd_ < 0) {
        fd_ = OpenScratchFile();
        if (fd_ < 0) ThrowFileError(FileOperation::create, errno, AsideName());
        out_.reserve(asidePiece + 2 * maxTextLength);
    }
    const auto length = static_cast<std::uint16_t>(std::min(name.size(), std::size_t{65535}));
    // A record is 8 bytes of sequence, 2 of message, 2 of name length, then the name, in the
    // machine's own byte order. TakeRepeat reads them at offsets 0, 8 and 10, so both must change
    // together.
    PutBytes(out_, &sequence, sizeof sequence);
    PutBytes(out_, &message, sizeof message);
    PutBytes(out_, &length, sizeof length);
    out_.append(name.substr(0, length));
    if (out_.size() >= asidePiece) Flush();
}

void ErrorsAside::Flush() {
    for (std::size_t done = 0; done < out_.size();) {
        // A write may take only a part, so the loop goes on from there. An interrupted one is
        // tried again, and one that takes nothing is reported as a full disk rather than repeated
        // for ever.
        const ssize_t wrote = ::write(fd_, out_.data() + done, out_.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0)
            ThrowFileError(FileOperation::write, wrote < 0 ? errno : ENOSPC, AsideName());
        done += static_cast<std::size_t>(wrote);
    }
    out_.clear();
}

void ErrorsAside::StartReading() {
    if (fd_ < 0) return;
    // Writing and reading share one file position, so the rest is written before the rewind, and
    // no Put may follow.
    Flush();
    if (::lseek(fd_, 0, SEEK_SET) != 0) ThrowFileError(FileOperation::read, errno, AsideName());
}

// Makes at least wanted bytes available from at_ on, or returns false at the end of the file. It
// moves the untaken bytes to the front and sets at_ to 0, so positions worked out before the call
// no longer hold.
bool ErrorsAside::Fill(std::size_t wanted) {
    if (at_ > 0) {
        in_.erase(0, at_);
        at_ = 0;
    }
    while (in_.size() < wanted && !ended_) {
        char chunk[asidePiece];
        const ssize_t got = fd_ < 0 ? 0 : ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowFileError(FileOperation::read, errno, AsideName());
        if (got == 0) ended_ = true;
        in_.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    return in_.size() >= wanted;
}

bool ErrorsAside::TakeRepeat(std::int64_t sequence, std::uint16_t message, std::string_view name) {
    if (sequence != line_) {
        // The errors of that line, those of the lines before it passed over.
        line_ = sequence;
        entries_.clear();
        for (;;) {
            if (!pending_) {
                constexpr std::size_t head = sizeof(std::int64_t) + 2 * sizeof(std::uint16_t);
                if (in_.size() - at_ < head && !Fill(head)) break;
                std::uint16_t length = 0;
                std::memcpy(&pendingLine_, in_.data() + at_, sizeof pendingLine_);
                std::memcpy(&pendingEntry_.message, in_.data() + at_ + 8, 2);
                std::memcpy(&length, in_.data() + at_ + 10, 2);
                // at_ still stands at the head of the record, so Fill keeps the head while it
                // fetches the name.
                if (in_.size() - at_ < head + length && !Fill(head + length)) break;
                pendingEntry_.name.assign(in_, at_ + head, length);
                pendingEntry_.taken = false;
                at_ += head + length;
                pending_ = true;
            }
            if (pendingLine_ > sequence) break;
            pending_ = false;
            if (pendingLine_ == sequence) entries_.push_back(std::move(pendingEntry_));
        }
    }
    // Two equal errors on one line are two entries, and the taken mark lets each answer one call
    // only.
    for (Entry& entry : entries_)
        if (!entry.taken && entry.message == message && entry.name == name) {
            entry.taken = true;
            return true;
        }
    return false;
}

// Everything goes together, because the errors hold positions in errorNames and numbers into
// otherMessages.
void ForgetErrors(Job& job) {
    job.errors.clear();
    job.firstPassErrors = 0;
    job.repeatCursor = 0;
    job.errorLine = {};
    job.errorNames.clear();
    job.otherMessages.clear();
    job.beyond = {};
    job.aside.Clear();
}

// From here on errors[0] up to firstPassErrors are pass 1's, and later ones pass 2's. KeepError
// tells the passes apart by state.pass, which must then be 2.
void BeginRepeatingErrors(Job& job) {
    job.firstPassErrors = job.errors.size();
    job.repeatCursor = 0;
    job.errorLine = {};
    job.aside.StartReading();
}

// Compares the errors pass 2 kept at the open line with those of pass 1 there. With ten errors
// from pass 1, two of them at 4 and 5, pass 2's pair stands at 10 and 11; if they match one for
// one, 10 and 11 are dropped and 4 and 5 are listed again. In any other case nothing changes. The
// kept counts are not lowered, so a dropped error still uses up pass 2's share.
void SettleErrorLine(Job& job) {
    Job::ErrorLine& line = job.errorLine;
    if (!line.open) return;
    line.open = false;
    std::deque<SourceError>& errors = job.errors;
    const std::size_t count = errors.size() - line.start;
    const std::size_t first = line.firstPassStart;
    if (count == 0 || first + count > job.firstPassErrors || line.start < job.firstPassErrors)
        return;
    // Listed, pass 1's are left out for pass 2's; where they are the same
    // errors in the same order, either serves.
    if (first + count < job.firstPassErrors && errors[first + count].sequence == line.sequence)
        return;
    for (std::size_t k = 0; k < count; ++k) {
        const SourceError& before = errors[first + k];
        const SourceError& again = errors[line.start + k];
        if (before.sequence != line.sequence || !before.repeated ||
            before.message != again.message || before.place.file != again.place.file ||
            before.place.line != again.place.line ||
            ErrorName(job, before) != ErrorName(job, again))
            return;
    }
    for (std::size_t k = 0; k < count; ++k) errors[first + k].repeated = false;
    // Names are appended in the order of the errors, so those of the dropped errors are the end of
    // the block. The cut must come before the resize, which removes the entry that holds its
    // start.
    job.errorNames.resize(errors[line.start].nameStart);
    errors.resize(line.start);
}

// Number 7 is otherMessages[0]. The view may end when a new kind of message is added.
std::string_view ErrorMessage(const Job& job, const SourceError& error) {
    if (error.message < passMessages.size()) return passMessages[error.message];
    return job.otherMessages[error.message - passMessages.size()];
}

// The view points into errorNames, so it must not be held while errors are kept or settled.
std::string_view ErrorName(const Job& job, const SourceError& error) {
    return std::string_view(job.errorNames).substr(error.nameStart, error.nameLength);
}

bool IsWarning(const SourceError& error) {
    return error.message >= firstWarning && error.message <= lastWarning;
}

// The number is only shown, not kept: the list gives the place that CurrentPlace finds.
void ReportError(Job& job, std::int64_t number, std::string_view name, std::string_view message) {
    job.screen.ShowNumber(errorNumberField, number);
    job.screen.ShowText(errorNameField, name);
    job.screen.ShowText(errorMessageField, message);
    KeepError(job, name, message);
}

// The message must be one of the warnings in passMessages; any other text would be counted as an
// error.
void ReportWarning(Job& job, std::string_view message) { KeepError(job, {}, message); }

// The flag has to be false again when the next line starts, or a cut in that line goes unreported.
void NoteLineCut(Job& job) {
    if (job.state.lineCut) return;
    job.state.lineCut = true;
    ReportWarning(job, warningLineCut);
}

void KeepError(Job& job, std::string_view name, std::string_view message) {
    const std::uint16_t kind = MessageIndex(job, message);
    const std::int64_t sequence = job.state.sourceLineCount;
    // Position 0 of the arrays in beyond is pass 1, and position 1 is pass 2.
    const int pass = job.state.pass == 2 ? 1 : 0;
    Job::ErrorsBeyond& beyond = job.beyond;
    // A pass keeps whole lines: the rest of the line of its last kept error.
    const bool keep = !beyond.full[pass] &&
                      (beyond.kept[pass] < listedErrors || sequence == beyond.lastKept[pass]);
    if (!keep) beyond.full[pass] = true;
    bool repeatsOneKept = false;
    if (job.state.pass == 2) {
        if (keep && job.errorLine.open && job.errorLine.sequence != sequence) SettleErrorLine(job);
        // The same report of pass 1 at this line, if any, is now repeated.
        // Pass 2 reads its lines in order, so the search goes on from where
        // the last one ended.
        const auto first = job.errors.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(job.firstPassErrors);
        // The cursor stops at the first error of pass 1 at this line or later, not behind the
        // match, so the next report at the same line searches the whole line again. Should the
        // lines go back, a binary search finds the place anew.
        auto at =
            first + static_cast<std::ptrdiff_t>(std::min(job.repeatCursor, job.firstPassErrors));
        if (at != first && (at - 1)->sequence >= sequence)
            at = std::lower_bound(
                first, last, sequence,
                [](const SourceError& error, std::int64_t s) { return error.sequence < s; });
        while (at != last && at->sequence < sequence) ++at;
        job.repeatCursor = static_cast<std::size_t>(at - first);
        // Noted before the new error is added, so errors.size() is where this line's errors of
        // pass 2 begin.
        if (keep && !job.errorLine.open)
            job.errorLine = {true, sequence, job.errors.size(), job.repeatCursor};
        // Marks one error only, so two equal reports need two equal ones in pass 1.
        for (; at != last && at->sequence == sequence; ++at)
            if (!at->repeated && at->message == kind && ErrorName(job, *at) == name) {
                at->repeated = true;
                repeatsOneKept = true;
                break;
            }
    }
    // Pass 1's errors past those it kept are set aside, and counted there.
    const bool anError = kind < firstWarning || kind > lastWarning;
    // Pass 1 kept whole lines, so what it set aside lies after its last kept line, and earlier
    // lines need no search. TakeRepeat uses up its match, so it comes last in the condition.
    const bool repeatsOneAside = job.state.pass == 2 && !repeatsOneKept && beyond.full[0] &&
                                 sequence > beyond.lastKept[0] &&
                                 job.aside.TakeRepeat(sequence, kind, name);
    if (!keep) {
        if (job.state.pass != 2) job.aside.Put(sequence, kind, name);
        // A repeat of one set aside is listed once, as that one.
        if (repeatsOneAside) return;
        // If this repeats an error pass 1 kept, that one is now marked and leaves the list, so
        // counting this one keeps the total right.
        ++beyond.listed;
        if (anError) ++beyond.errors;
        return;
    }
    // Kept, it is listed in place of the one set aside.
    if (repeatsOneAside) {
        // Pass 1 counted this error when it set it aside. With 40 counted, one kept here leaves
        // 39, and the total is still 40.
        --beyond.listed;
        if (anError) --beyond.errors;
    }
    ++beyond.kept[pass];
    beyond.lastKept[pass] = sequence;
    // Positions in errorNames are stored in 32 bits, so the block may not grow past that.
    if (job.errorNames.size() + name.size() > UINT32_MAX)
        throw std::length_error("too many errors");
    SourceError error;
    error.sequence = sequence;
    error.place = CurrentPlace(job);
    error.nameStart = static_cast<std::uint32_t>(job.errorNames.size());
    error.nameLength = static_cast<std::uint32_t>(name.size());
    error.message = kind;
    job.errorNames.append(name);
    job.errors.push_back(error);
}

SourcePlace CurrentPlace(const Job& job) {
    const InputStack& input = job.input;
    // With no file open, the count over all files stands in for a line number.
    if (input.depth() == 0) return {-1, job.state.sourceLineCount};
    return {input.source(input.depth()), input.top().LineNumber()};
}

// A place without a known file gives just the colon and the line, such as ":12".
std::string PlaceText(const Job& job, SourcePlace place) {
    std::string text;
    if (place.file >= 0 && static_cast<std::size_t>(place.file) < job.sourceFiles.size())
        text = job.sourceFiles[static_cast<std::size_t>(place.file)];
    text += ':';
    text += std::to_string(place.line);
    return text;
}

namespace {

// The errors to list, in the order of their lines: those of pass 1 that pass
// 2 did not repeat, merged with those of pass 2 (within a line, pass 1's
// first), each given to visit.
template <typename Visit>
void ForEachListed(const Job& job, Visit visit) {
    const std::deque<SourceError>& errors = job.errors;
    const std::size_t split = std::min(job.firstPassErrors, errors.size());
    const auto bySequence = [](const SourceError& a, const SourceError& b) {
        return a.sequence < b.sequence;
    };
    const auto middle = errors.begin() + static_cast<std::ptrdiff_t>(split);
    // The merge below needs each part in order. The usual case passes this check and then
    // allocates nothing.
    if (!std::is_sorted(errors.begin(), middle, bySequence) ||
        !std::is_sorted(middle, errors.end(), bySequence)) {
        // Errors reported by hand, out of order: each part put in order first.
        std::vector<const SourceError*> first, second, ordered;
        for (std::size_t i = 0; i < errors.size(); ++i)
            if (!errors[i].repeated) (i < split ? first : second).push_back(&errors[i]);
        const auto byPointer = [](const SourceError* a, const SourceError* b) {
            return a->sequence < b->sequence;
        };
        // Stable sorting keeps the errors of one line in the order they were reported, and the
        // merge takes the first part's on a tie.
        std::stable_sort(first.begin(), first.end(), byPointer);
        std::stable_sort(second.begin(), second.end(), byPointer);
        std::merge(first.begin(), first.end(), second.begin(), second.end(),
                   std::back_inserter(ordered), byPointer);
        for (const SourceError* error : ordered) visit(*error);
        return;
    }
    std::size_t i = 0, j = split;
    for (;;) {
        while (i < split && errors[i].repeated) ++i;
        while (j < errors.size() && errors[j].repeated) ++j;
        if (i == split && j == errors.size()) return;
        if (j == errors.size() || (i < split && errors[i].sequence <= errors[j].sequence))
            visit(errors[i++]);
        else
            visit(errors[j++]);
    }
}

// The line of an error, without its end.
void AppendError(const Job& job, const SourceError& error, std::string& text) {
    const SourcePlace& place = error.place;
    std::string_view file;
    if (place.file >= 0 && static_cast<std::size_t>(place.file) < job.sourceFiles.size())
        file = job.sourceFiles[static_cast<std::size_t>(place.file)];
    AppendDiagnostic(text, file, place.line, IsWarning(error) ? Severity::warning : Severity::error,
                     ErrorMessage(job, error), ErrorName(job, error));
}

}  // namespace

namespace {

// The listed errors past the first listedErrors: the kept ones not shown
// and those counted only.
std::uint64_t NotShown(const Job& job) {
    std::uint64_t kept = 0;
    ForEachListed(job, [&](const SourceError&) { ++kept; });
    // With 1003 kept errors to list and 40 only counted, 3 + 40 = 43 are not shown.
    return (kept > listedErrors ? kept - listedErrors : 0) + job.beyond.listed;
}

std::string MoreLine(std::uint64_t more) { return "\u2026 and " + std::to_string(more) + " more"; }

// The first listedErrors listed, each given to visit.
template <typename Visit>
void ForEachShown(const Job& job, Visit visit) {
    std::size_t shown = 0;
    ForEachListed(job, [&](const SourceError& error) {
        if (shown++ < listedErrors) visit(error);
    });
}

}  // namespace

std::vector<std::string> ErrorList(const Job& job) {
    std::vector<std::string> list;
    ForEachShown(job, [&](const SourceError& error) {
        list.emplace_back();
        AppendError(job, error, list.back());
    });
    if (const std::uint64_t more = NotShown(job)) list.push_back(MoreLine(more));
    return list;
}

void AppendErrorList(const Job& job, std::string& text) {
    // The size first, so that a long list is written into its room at once.
    std::size_t size = text.size();
    ForEachShown(job, [&](const SourceError& error) {
        const SourcePlace& place = error.place;
        if (place.file >= 0 && static_cast<std::size_t>(place.file) < job.sourceFiles.size())
            size += job.sourceFiles[static_cast<std::size_t>(place.file)].size();
        std::array<char, 24> digits;
        size += static_cast<std::size_t>(
            std::to_chars(digits.data(), digits.data() + digits.size(), place.line).ptr -
            digits.data());
        // One for the colon before the line number, 9 for ": error: " and one for the line end.
        // The sum only sizes the reservation; text still grows if it needs more.
        size += 1 + 9 + ErrorMessage(job, error).size() + 1;
        if (error.nameLength > 0) size += 2 + error.nameLength;
    });
    text.reserve(size + 64);
    ForEachShown(job, [&](const SourceError& error) {
        AppendError(job, error, text);
        text += '\n';
    });
    if (const std::uint64_t more = NotShown(job)) text += MoreLine(more) + '\n';
}

void WriteErrorList(const Job& job, std::ostream& out) {
    constexpr std::size_t piece = 1 << 16;
    std::string text;
    text.reserve(piece + 2 * maxTextLength + 64);
    ForEachShown(job, [&](const SourceError& error) {
        AppendError(job, error, text);
        text += '\n';
        // Each piece is written once it reaches 64 KiB, so memory stays small however long the
        // list. A failed write shows only in the state of the stream.
        if (text.size() >= piece) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    });
    if (const std::uint64_t more = NotShown(job)) text += MoreLine(more) + '\n';
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Covers all listed errors, not just those shown: the kept ones are visited, and the rest come
// from the count in beyond.
std::size_t CountErrors(const Job& job) {
    std::size_t count = 0;
    ForEachListed(job, [&](const SourceError& error) { count += IsWarning(error) ? 0 : 1; });
    return count + static_cast<std::size_t>(job.beyond.errors);
}

}  // namespace numberer
