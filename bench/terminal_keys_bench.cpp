// The terminal's key decoder on a long paste: the bytes a terminal sends for
// a pasted document, fed as one read or as the reads of a pseudo-terminal,
// and every key taken as the blocking reads of typed plaintext take them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_keys.hpp"

namespace {

// Prose of printable ASCII, a few accented letters in UTF-8 and line ends,
// the size asked for.
std::string documentText(std::size_t bytes) {
    const std::string line =
        "P\xc3\xa4"
        "ck my box with five dozen liquor jugs; the caf\xc3\xa9 opens at 9.\tEnd.\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    text.resize(bytes);
    // Cut on a whole character.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

// A paste of range(0) bytes: bracketed (range(1) 1) or sent as if typed
// (0), in reads of range(2) bytes (0: all of it in one read).
void Paste(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const bool bracketed = state.range(1) != 0;
    const auto readSize = static_cast<std::size_t>(state.range(2));
    const std::string text = documentText(size);
    const std::string sent = bracketed ? "\x1b[200~" + text + "\x1b[201~" : text;
    const std::size_t step = readSize == 0 ? sent.size() : readSize;
    std::size_t keys = 0;
    for (auto _ : state) {
        pc::KeyDecoder decoder;
        keys = 0;
        for (std::size_t at = 0; at < sent.size(); at += step) {
            decoder.feedRead(std::string_view(sent).substr(at, std::min(step, sent.size() - at)));
            while (auto k = decoder.next()) {
                benchmark::DoNotOptimize(k);
                ++keys;
            }
        }
    }
    state.counters["keys"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sent.size()));
}

constexpr long kib = 1024, mib = 1024 * kib;

BENCHMARK(Paste)
    ->ArgNames({"bytes", "bracketed", "read"})
    ->Args({1 * mib, 1, 0})
    ->Args({2 * mib, 1, 0})
    ->Args({2 * mib, 0, 0})
    ->Args({2 * mib, 1, 4 * kib})
    ->Args({2 * mib, 0, 4 * kib})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
