// Whole processes timed side by side: a program of ours and a bare C program
// of the same work, one after the other in each iteration, the ratio taken
// pair by pair so that a machine whose speed drifts moves both.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = child.errors.empty()
                            ? null
                            : ::open(child.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::setsid();
        ::unsetenv("PCIO_SCREEN");
        if (child.keyScript)
            ::setenv("PCIO_KEYS", "keys", 1);
        else
            ::unsetenv("PCIO_KEYS");
        std::vector<char*> args;
        for (const std::string& a : child.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != child.status)
        throw std::runtime_error(child.argv[0] + " ended with status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                 " in " + dir.string());
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {std::chrono::duration<double>(end - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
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
