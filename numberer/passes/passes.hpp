// The two passes over a job's source, shared by the dialogue and the command
// line: pass 1 defines the labels, pass 2 writes the numbered program.
#pragma once

namespace numberer {

struct Job;

// Both passes, the closing line, and the output put in place; false when it
// was left as it was because the source has errors (see
// JobSettings::writeDespiteErrors). Throws FileError; whatever ends the
// passes early (a FileError, an end of the program from outside) leaves the
// output file as it was. With `place` false the output is left written and
// not yet placed, for the caller's job.output.Commit() (after what cannot be
// taken back, a stream, has been written).
bool RunPasses(Job& job, bool place = true);

}  // namespace numberer
