// The command line of numberer: a run without a screen, for scripts and
// makefiles. Errors and warnings go to standard error as
// "FILE:LINE: error: message" and "FILE:LINE: warning: message", all of
// them, in the order of their lines.
#pragma once
#include "platform/completion/completion.hpp"
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "numberer/record/job.hpp"

namespace numberer {

// What the arguments ask for. problem is empty when they are good.
struct CommandLine {
    bool help = false, version = false;
    bool labels = false;            // the way back: --labels
    bool numberingOptions = false;  // any of --start ... --keep-going given
    // The numbering as the options set it, under the job's own names; the
    // files are the job's once the names below are checked. The output is
    // kept from a source with errors only with --keep-going.
    JobSettings settings = [] {
        JobSettings settings;
        settings.writeDespiteErrors = false;
        return settings;
    }();
    // "-": the standard input (input), the standard output (output, map).
    std::string map, output, input;
    std::string problem;
};

// Reads the arguments (without the program's name).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The command line as the shells' completion offers it: every option of the
// table.
pc::completion::Program CommandLineCompletion();

// The output an input gets by default: its extension (the part of its last
// name after the last dot) replaced by ".bas", or ".bas" added.
std::string DefaultOutputName(const std::string& input, const std::string& extension = ".bas");

// Runs the arguments: --help and --version to out, every message to err.
// Returns the exit status: 0 (warnings too), 1 after source errors (the
// output as it was, unless --keep-going; with --labels, after warnings),
// 2 for bad arguments, 3 after a failed file operation (the output is as it
// was).
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace numberer
