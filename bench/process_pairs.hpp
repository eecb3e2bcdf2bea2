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

// The pairs of one case: ours, then the bare program, in `dir`. After the
// first pair `difference` says how their results differ ("" when they do
// not), which fails the case. The counters: the median ratios (ratio_cpu,
// ratio_wall) and the median times of each side (`name`_cpu_s, bare_cpu_s,
// and the same for wall). A failure sets `failed`.
inline void comparePairs(benchmark::State& state, const fs::path& dir, const Child& ours,
                         const Child& bare, const std::string& name,
                         const std::function<std::string()>& difference, bool& failed) {
    std::vector<double> cpuRatios, wallRatios, oursCpu, bareCpu, oursWall, bareWall;
    bool checked = false;
    for (auto _ : state) {
        Timing a, b;
        try {
            a = runChild(dir, ours);
            b = runChild(dir, bare);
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
        state.SetIterationTime(a.wall);
        cpuRatios.push_back(a.cpu / b.cpu);
        wallRatios.push_back(a.wall / b.wall);
        oursCpu.push_back(a.cpu);
        bareCpu.push_back(b.cpu);
        oursWall.push_back(a.wall);
        bareWall.push_back(b.wall);
    }
    state.counters["ratio_cpu"] = median(cpuRatios);
    state.counters["ratio_wall"] = median(wallRatios);
    state.counters[name + "_cpu_s"] = median(oursCpu);
    state.counters["bare_cpu_s"] = median(bareCpu);
    state.counters[name + "_wall_s"] = median(oursWall);
    state.counters["bare_wall_s"] = median(bareWall);
}

}  // namespace bench
