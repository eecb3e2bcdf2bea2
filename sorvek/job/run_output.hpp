// The output of a run and whether the run is complete, for every way a run
// is asked for (the dialogue, the command line).
//
// The contract, in order:
// 1. openRunOutput where the output is named: output file #3 is made beside
//    its name (FileTable::openOutput) with the input's permission bits, and
//    the name is held from then on. Refusals are the open's errors (55 for a
//    name another run holds).
// 2. The run (runCipherLoop) between job.run.on = true and endRunFiles.
// 3. endRunFiles(job, inputEnded) while the run's files are still open:
//    where the input stopped, whether the run is complete, and the output
//    either put in place (renamed over its name, synced) or removed, so that
//    its name keeps what it held. It is put in place after a complete run
//    and after one that ended early only on its input's side (ESC, a byte 26
//    before the file's end, a read error): every write succeeded, and the
//    ciphertext holds what was read. It is removed after a write that
//    failed, a keyfile that failed or changed, any other error of the run,
//    and a run whose generator random keyfile characters had moved.
// 4. confirmRunOutput before anything destroys the input: the output's name
//    must still reach the very file written, with its size; otherwise the
//    run is incomplete.
// 5. job.services.files.releaseOutputs() when the clean-up is over: the
//    name goes free (and an output never placed is removed).
// A run that is not complete is described by incompleteRunLine.
#pragma once
#include <vector>

#include "sorvek/job/job.hpp"

namespace sorvek {

// The output question's open of `name` as file #3 (one operation).
void openRunOutput(Job& job, const Bytes& name);

// Line 66 after the cipher loop (the operations of that line). With
// `wholeOnly` the output is put in place only after a complete run, and
// removed after any other.
void endRunFiles(Job& job, bool inputEnded, bool wholeOnly = false);

// False, and the run incomplete, when the output name no longer reaches
// the file the run put there.
bool confirmRunOutput(Job& job);

// The parts of the line that says why the run is incomplete and what became
// of its files: "Run incomplete (why): ", then one part per file. An output
// still open (a run cut short by out of memory) is removed first. In
// `systemTerms` (the command line) an error is its cause as the system
// words it and the file it struck, and a count is exact.
std::vector<Bytes> incompleteRunLine(Job& job, bool systemTerms = false);

}  // namespace sorvek
