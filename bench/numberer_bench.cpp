// Throughput of the two numbering passes, file to file, on the script back
// end (no terminal drawing to pace them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "numberer/dialogue/driver.hpp"
#include "platform/script/script_backend.hpp"

namespace {

// Label numbers come from i / 100, so 10000 lines give 0 to 99, the range that the % 100 of the
// jump targets draws from; change the two together.
constexpr int sourceLines = 10000;

// A labelled program: 100 labels, jumps to them, comments, DATA lines,
// strings and a conditional variant.
std::string GeneratedSource() {
    std::string source;
    for (int i = 0; i < sourceLines; ++i) {
        const int label = i / 100;
        switch (i % 10) {
        case 0:
            source +=
                "[L" + std::to_string(label) + "] X" + std::to_string(label) + " = 0  ' start\r\n";
            break;
        case 1: source += "\tFOR I = 1 TO 10 : X = X + I : NEXT I\r\n"; break;
        case 2:
            // As 7 and 100 share no factor, the 100 values of label reach 100 different targets,
            // forward and back: 12 jumps to L84, 30 to L10.
            source += "\tIF X > 5 THEN GOTO [L" + std::to_string((label * 7) % 100) + "]\r\n";
            break;
        case 3: source += "' a comment line with [brackets] in it\r\n"; break;
        case 4: source += "= 1, 2, 3, 4, 5, 6, 7, 8\r\n"; break;
        case 5:
            // Brackets and an apostrophe stand inside string literals here, with a real reference
            // after them on the same line.
            source += "\tPRINT \"VALUE [\"; X; \"] 'quoted\"  : GOSUB [L" + std::to_string(label) +
                      "]\r\n";
            break;
        case 6: source += "1PRINT \"DEBUG\"; X\r\n"; break;
        case 7: source += "!PRINT USING \"###\"; X\r\n"; break;
        case 8: source += "\r\n"; break;
        default: source += "\tON X GOTO [L1], [L2], [L3]   : RETURN\r\n"; break;
        }
    }
    return source;
}

void TwoPasses(benchmark::State& state) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("numberer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string input = (directory / "SOURCE.BAS").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a pass opens it; binary mode keeps the CR LF ends as generated.
    std::ofstream(input, std::ios::binary) << GeneratedSource();

    pc::Machine machine(pc::ScriptBackend::fromText(""));
    numberer::Console console(machine);
    std::unique_ptr<numberer::Job> job = numberer::CreateJob(console);
    job->settings.inputName = input;
    job->settings.outputName = (directory / "NUMBERED.BAS").string();
    // Even with a number on every source line the last would be 10 + 9999 * 5 = 60005, still
    // within 16 unsigned bits.
    job->settings.startingNumber = 10;
    job->settings.increment = 5;
    // One argument drives both options, so they are timed both off or both on, never singly.
    job->settings.suppressComments = state.range(0) != 0;
    job->settings.eliminateBlanks = state.range(0) != 0;

    // Only the passes are timed; every iteration reuses the same job and file names.
    for (auto _ : state) numberer::RunPasses(*job);
    state.SetItemsProcessed(state.iterations() * sourceLines);
    // The size has to be taken before the directory is removed, since file_size throws on a
    // missing file.
    state.counters["output_bytes"] =
        static_cast<double>(std::filesystem::file_size(job->settings.outputName));
    std::filesystem::remove_all(directory);
}

}  // namespace

// Items per second: source lines taken through both passes.
BENCHMARK(TwoPasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
