// Test helpers: numbering passes run in-process over files in a temporary
// directory, with the screen of a script back end and its progress fields.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "numberer/console_test_support.hpp"
#include "numberer/driver.hpp"
#include "numberer/filenames.hpp"

namespace numberer::testing {

// A new directory that is the current one while the object lives.
class TempDirectory {
public:
    TempDirectory() : previous_(std::filesystem::current_path()) {
        std::string templ = (std::filesystem::temp_directory_path() / "numberer-XXXXXX").string();
        path_ = ::mkdtemp(templ.data());
        std::filesystem::current_path(path_);
    }
    ~TempDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string FullName(const std::string& name) const { return path_ + "/" + name; }

private:
    std::filesystem::path previous_;
    std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The cells of a field of the progress screen are the text (as wide as the
// field).
inline ::testing::Matcher<const Screen&> FieldIs(ScreenField field, std::string text) {
    return CellsAre(field.row, field.column, field.width, std::move(text));
}

// A machine, its console and a job on the script back end.
struct TestJob : ConsoleRig {
    explicit TestJob(const std::string& keys = {}) : ConsoleRig(keys), job(CreateJob(console)) {}

    std::unique_ptr<Job> job;
};

// The files are written to the directory; MAIN.BAS is the main input and
// OUT.BAS the output unless the settings name others. Runs both passes.
struct PassRun : TestJob {
    PassRun(const TempDirectory& directory, const std::map<std::string, std::string>& files,
            JobSettings settings = {}) {
        for (const auto& [name, bytes] : files)
            WriteBytes(directory.FullName(name), bytes);
        if (settings.inputName.empty())
            settings.inputName = directory.FullName("MAIN.BAS");
        if (settings.outputName.empty())
            settings.outputName = directory.FullName("OUT.BAS");
        job->settings = settings;
        RunPasses(*job);
        output = ReadBytes(settings.outputName);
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
