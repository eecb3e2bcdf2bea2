// Test helpers: numbering passes run in-process over files in a temporary
// directory, with the screen of a script back end and its progress fields.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"
#include "numberer/passes/passes.hpp"
#include "numberer/record/job.hpp"
#include "numberer/screen/console_test.hpp"

namespace numberer::testing {

// A machine, its console and a job on the script back end.
struct TestJob : ConsoleRig {
    explicit TestJob(const std::string& keys = {}) : ConsoleRig(keys), job(CreateJob(console)) {}

    std::unique_ptr<Job> job;
};

// The files are written to the directory; MAIN.BAS is the main input and
// OUT.BAS the output unless the settings name others. Runs both passes.
struct PassRun : TestJob {
    PassRun(const testkit::InTempDir& directory, const std::map<std::string, std::string>& files,
            JobSettings settings = {}) {
        for (const auto& [name, bytes] : files) testkit::writeFile(directory.dir.file(name), bytes);
        if (settings.inputName.empty()) settings.inputName = directory.dir.file("MAIN.BAS");
        if (settings.outputName.empty()) settings.outputName = directory.dir.file("OUT.BAS");
        job->settings = settings;
        RunPasses(*job);
        output = testkit::readFile(settings.outputName);
    }

    std::string output;
};

inline JobSettings Settings(bool suppressComments, bool eliminateBlanks) {
    JobSettings settings;
    settings.suppressComments = suppressComments;
    settings.eliminateBlanks = eliminateBlanks;
    return settings;
}

}  // namespace numberer::testing
