// For the tests of the job and the layers above it, the fuzz targets and the
// benchmarks: a job on the script back end with a handler that records its
// errors, and what its screen shows (a testkit::Screen). No GoogleTest in
// here; the checks of a screen are testkit/screen_matchers.hpp.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/script/script_backend.hpp"
#include "sorvek/job/job.hpp"
#include "testkit/cipher_run.hpp"
#include "testkit/screen.hpp"
#include "testkit/temp_dir.hpp"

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

    // The text screen with cursor, mode and beeps, as a snapshot shows it.
    testkit::Screen screen() const {
        return testkit::Screen::of(machine.display(), backend->tones());
    }
    // Row 1..25 of it, in UTF-8, trailing blanks cut.
    std::string row(int r) const { return screen().row(r); }
    // Every row up to the last one that is not blank.
    std::vector<std::string> rows() const { return screen().shownRows(); }
    testkit::ScreenLog screenLog() const { return {backend->snapshotLog()}; }
};

}  // namespace sorvek::testing
