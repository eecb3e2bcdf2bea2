// Unnamed files for what a run keeps while it reads or writes (the standard
// input both passes read, an output held back until the run is complete),
// in the folder for temporary files the environment names.
#pragma once
#include <string>

namespace numberer {

// The folder for temporary files: $TMPDIR when it is set and not empty,
// else /tmp.
std::string ScratchFolder();

// A new file of no name in ScratchFolder(), open for reading and writing,
// closed on exec; -1 with errno set when none can be made.
int OpenScratchFile();

}  // namespace numberer
