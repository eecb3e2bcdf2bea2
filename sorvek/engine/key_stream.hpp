// The key stream: the key step that advances keySum before every symbol, and
// the keyfile's reopening and skip.
#pragma once
#include <cstdint>
#include <optional>

#include "sorvek/job/job.hpp"

namespace sorvek {

// Lines 20 to 26. Mixes in the sources that are switched on (autokey,
// generator, keyfile #2, keystring, fontstring), masks keySum to 13 bits and
// advances keytextIndex. Gives the fontstring character moved to its end, or
// nothing when there is no fontstring.
std::optional<unsigned char> keyStep(Job& job);

// Line 30. File #2 opened again from its first byte: keyfileCycle + 1,
// keyfileSize = keyfilePos, keyfilePos = 0.
void reopenKeyfile(Job& job);

// At the run's end: the run's keyfile changed when it is no longer as its
// first opening in the run found it (the bytes since its last opening may
// be new ones).
void checkKeyfileAtRunEnd(Job& job);

// Lines 90 and 91. Reads and drops skipCount bytes of file #2, counting them
// in keyfilePos and reopening the keyfile whenever it ends. Whole cycles
// after the first are counted without reading them.
void skipKeyfile(Job& job);

// The highest keyfileCycle: a skip may take the keyfile no further.
inline constexpr int lastKeyfileCycle = 32767;

// The bytes a skip of skipCount passes over (whole ones, as a single counts
// them: at most 2^24).
std::int64_t skipPasses(Single skipCount);
// keyfileCycle after such a skip from the first byte of a keyfile that
// gives `keyfileLength` bytes a cycle.
std::int64_t skipCycles(Single skipCount, std::int64_t keyfileLength);
// The bytes a cycle of the keyfile `name` gives (up to its end or a byte
// 26), counted up to `limit`; nothing when it is no regular file that can
// be read.
std::optional<std::int64_t> keyfileLengthUpTo(const Bytes& name, std::int64_t limit);
// True when a skip of skipCount takes the keyfile `name`, as it is now,
// past lastKeyfileCycle.
bool skipPastLastCycle(const Bytes& keyfileName, Single skipCount);

}  // namespace sorvek
