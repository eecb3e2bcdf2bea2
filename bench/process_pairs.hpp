// Whole processes timed side by side: a program of ours and a bare C program
// of the same work, one after the other in each iteration, the ratio taken
// pair by pair so that a machine whose speed drifts moves both.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/files.hpp"
#include "testkit/process.hpp"

namespace bench {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) { return testkit::readFile(path.string()); }

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Takes --name=value out of the arguments (so that Google Benchmark does not
// see it); false when it is not there.
inline bool takeFlag(int& argc, char** argv, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
            value = argv[i] + n + 1;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

// A program run in a directory, as a script runs it: no terminal, standard
// input and output on /dev/null.
struct Child {
    std::vector<std::string> argv;  // argv[0]: the program's path
    bool keyScript = false;         // answered by the key script "keys"
    std::string errors;             // the file for standard error; "": thrown away
    int status = 0;                 // the exit status it must end with
};

struct Timing {
    double wall = 0, cpu = 0;
};

inline Timing runChild(const fs::path& dir, const Child& child) {
    testkit::RunOptions run;
    run.directory = dir.string();
    run.arguments.assign(child.argv.begin() + 1, child.argv.end());
    run.asCommand = !child.keyScript;
    run.keysFile = "keys";
    run.snapshots = false;
    const testkit::RunResult result = testkit::runProcess(child.argv[0], run);
    if (!child.errors.empty()) testkit::writeFile(child.errors, result.err);
    if (result.status != child.status)
        throw std::runtime_error(child.argv[0] + " ended with status " +
                                 std::to_string(result.status) + " in " + dir.string());
    return {result.wallSeconds, result.cpuSeconds};
}

// One program of a case, and the name its counters take.
struct Side {
    std::string name;
    Child child;
};
// A counter of the median ratios of one side's times to another's:
// `name`_cpu and `name`_wall.
struct Ratio {
    std::string name;
    std::size_t of, to;  // indices into the sides
};

// The runs of one case: each side in turn, in `dir`, one round an
// iteration; the iteration's time is the wall time of side `timed`. After
// the first round `difference` says how their results differ ("" when they
// do not), which fails the case. The counters: the ratios asked for and
// the median times of each side (`name`_cpu_s, `name`_wall_s). A failure
// sets `failed`.
inline void compareRuns(benchmark::State& state, const fs::path& dir,
                        const std::vector<Side>& sides, const std::vector<Ratio>& ratios,
                        std::size_t timed, const std::function<std::string()>& difference,
                        bool& failed) {
    std::vector<std::vector<Timing>> times(sides.size());
    bool checked = false;
    for (auto _ : state) {
        std::vector<Timing> round;
        try {
            for (const Side& side : sides) round.push_back(runChild(dir, side.child));
        } catch (const std::exception& e) {
            failed = true;
            state.SkipWithError(e.what());
            break;
        }
        if (!checked) {
            checked = true;
            if (const std::string why = difference(); !why.empty()) {
                failed = true;
                state.SkipWithError(why.c_str());
                break;
            }
        }
        state.SetIterationTime(round[timed].wall);
        for (std::size_t i = 0; i < sides.size(); ++i) times[i].push_back(round[i]);
    }
    auto each = [&](std::size_t side, auto time) {
        std::vector<double> values;
        for (const Timing& t : times[side]) values.push_back(time(t));
        return values;
    };
    const auto cpu = [](const Timing& t) { return t.cpu; };
    const auto wall = [](const Timing& t) { return t.wall; };
    for (std::size_t i = 0; i < sides.size(); ++i) {
        state.counters[sides[i].name + "_cpu_s"] = median(each(i, cpu));
        state.counters[sides[i].name + "_wall_s"] = median(each(i, wall));
    }
    for (const Ratio& r : ratios) {
        std::vector<double> cpuRatios, wallRatios;
        for (std::size_t k = 0; k < times[r.of].size(); ++k) {
            cpuRatios.push_back(times[r.of][k].cpu / times[r.to][k].cpu);
            wallRatios.push_back(times[r.of][k].wall / times[r.to][k].wall);
        }
        state.counters[r.name + "_cpu"] = median(cpuRatios);
        state.counters[r.name + "_wall"] = median(wallRatios);
    }
}

// The pairs of one case: ours, then the bare program, in `dir`; the
// counters ratio_cpu and ratio_wall, `name`_cpu_s, bare_cpu_s and the same
// for wall (see compareRuns).
inline void comparePairs(benchmark::State& state, const fs::path& dir, const Child& ours,
                         const Child& bare, const std::string& name,
                         const std::function<std::string()>& difference, bool& failed) {
    compareRuns(state, dir, {{name, ours}, {"bare", bare}}, {{"ratio", 0, 1}}, 0, difference,
                failed);
}

}  // namespace bench
