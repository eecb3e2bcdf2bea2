// The key stream: the key step that advances keySum before every symbol, and
// the keyfile's reopening and skip.
#pragma once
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

// Lines 90 and 91. Reads and drops skipCount bytes of file #2, counting them
// in keyfilePos and reopening the keyfile whenever it ends.
void skipKeyfile(Job& job);

}  // namespace sorvek
