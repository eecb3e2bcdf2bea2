// The include rules of numberer: which file a pass may push on the job's
// input stack, and the popping of the levels that have no line left, both
// shown on the progress screen.
#pragma once
#include <string_view>

namespace numberer {

struct Job;
struct JobSettings;
struct PassFiles;

// The current directory and the files the run writes, for the openings of
// a pass (Job::passFiles).
PassFiles FindPassFiles(const JobSettings& settings);

// Pushes the named file on the input stack and shows it; false when it is
// refused: the stack is full, the name or the file (its device and inode)
// is that of an open level or of the file the input came from, or no
// regular file that can be read has that name. shown is the name as written
// (empty: the name itself), for the messages. A file that the run writes (the
// output, the label map) is never read: when it exists, the run stops here
// with a FileError, before pass 2 could replace the source with the output.
bool OpenInputFile(Job& job, std::string_view name, std::string_view shown = {});
// Pushes the main file of a job read from a descriptor (see
// JobSettings::inputDescriptor), from its start. Throws FileError.
void OpenKeptInput(Job& job);
// Pops (and clears on the screen) every level that has no line left; true
// when no level is left.
bool InputExhausted(Job& job);

}  // namespace numberer
