// For the tests of the job and the layers above it, and the benchmark: a job
// on the script back end with a handler that records its errors, what its
// screen shows, and files in a temporary directory. No GoogleTest in here;
// the checks of a screen are in screen_test_support.hpp.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/script_backend.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek::testing {

// A handler for the layers under the dialogue: records every error it is
// given and answers `outcome` (by default: on after the operation).
struct RecordingHandler : ErrorHandler {
    struct Taken {
        int number;
        std::int32_t line;
        friend bool operator==(const Taken&, const Taken&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Taken& t) {
            return out << "error " << t.number << " in line " << t.line;
        }
    };

    TrapOutcome handle(Job& job) override {
        taken.push_back({job.state.errorCode.value(), job.state.errorLine});
        return outcome;
    }

    std::vector<Taken> taken;
    TrapOutcome outcome = TrapOutcome::continueAfter();
};

// The text screen as a test sees it: each row as its bytes with trailing
// blanks cut, and the snapshot that a failing check prints whole (mode,
// cursor and beeps, then the rows; see pc::snapshotText).
struct Screen {
    std::vector<std::string> rows;
    std::string snapshot;

    // Row 1..25.
    const std::string& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
};
inline void PrintTo(const Screen& screen, std::ostream* out) {
    *out << "this screen:\n" << screen.snapshot;
}

// Every snapshot the back end has written so far (each time the program
// waited for a key, before each clearing and change of mode).
struct ScreenLog {
    std::string text;
};
inline void PrintTo(const ScreenLog& log, std::ostream* out) {
    *out << "these screens:\n" << log.text;
}

struct TestJob {
    // `handler` is the job's handler; without one, `recorder` is.
    explicit TestJob(const std::string& keys = "", pc::ScriptOptions options = {},
                     ErrorHandler* handler = nullptr)
        : backend(pc::ScriptBackend::fromText(keys, std::move(options)).release()),
          machine(std::unique_ptr<pc::Backend>(backend)),
          services(machine),
          job(services, handler ? *handler : recorder) {}

    pc::ScriptBackend* backend;  // owned by the machine
    pc::Machine machine;
    Services services;
    RecordingHandler recorder;
    Job job;

    // Row 1..25 of the text grid, trailing blanks cut.
    std::string row(int r) const {
        std::string text;
        const pc::Display& d = machine.display();
        for (int c = 0; c < d.columns(); ++c) text += static_cast<char>(d.cell(r - 1, c).ch);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // Every row up to the last one that is not blank.
    std::vector<std::string> rows() const {
        std::vector<std::string> all;
        for (int r = 1; r <= machine.display().rows(); ++r) all.push_back(row(r));
        while (!all.empty() && all.back().empty()) all.pop_back();
        return all;
    }
    Screen screen() const {
        Screen s{{}, pc::snapshotText(machine.display(), backend->tones())};
        for (int r = 1; r <= machine.display().rows(); ++r) s.rows.push_back(row(r));
        return s;
    }
    ScreenLog screenLog() const { return {backend->snapshotLog()}; }
};

// A directory of its own, removed at the end of the test.
struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvek-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string path;
};

// The alphabet in code order.
inline std::string printableCharacters() {
    std::string s;
    for (int c = 32; c <= 126; ++c) s += static_cast<char>(c);
    return s;
}

}  // namespace sorvek::testing
