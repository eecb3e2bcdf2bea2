// The label table's index under names chosen to share its slots: 20 000
// labels that all fall into 64 neighbouring slots of an unkeyed FNV-1a
// index with linear probing (what the table used before its hash took a
// key per run), one run of 20 000 taken slots against 20 000 labels of
// the same length drawn at random. Each iteration defines all of them and
// looks each up once. The two should take the same time; under an unkeyed
// hash the chosen ones take time quadratic in their count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numberer/record/job.hpp"

namespace {

constexpr std::size_t labelCount = 20000;
constexpr std::size_t nameLength = 10;

// The unkeyed hash such a source is chosen against, folded as the old
// index folded it.
std::uint32_t UnkeyedSlot(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash ^ (hash >> 16);
}

std::string NameFrom(std::uint64_t n) {
    std::string name(nameLength, 'A');
    for (std::size_t i = nameLength; i-- > 1 && n != 0; n /= 36)
        name[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[n % 36];
    return name;
}

// Labels whose unkeyed hashes fall, in their low 16 bits, into 64
// neighbouring slots of the 65 536 the index has for 20 000 entries (and
// so of every smaller size): probing makes them one run.
const std::vector<std::string>& ChosenNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        for (std::uint64_t n = 0; found.size() < labelCount; ++n) {
            std::string name = NameFrom(n);
            if ((UnkeyedSlot(name) & 0xffffu) < 64) found.push_back(std::move(name));
        }
        return found;
    }();
    return names;
}

// The same names in an unkeyed index as the table kept before, for the
// figure the keyed one is measured against.
void UnkeyedIndex(benchmark::State& state, const std::vector<std::string>& names) {
    for (auto _ : state) {
        std::vector<std::uint32_t> slots(1u << 16, 0u);
        for (std::uint32_t i = 0; i < names.size(); ++i)
            for (std::uint32_t slot = UnkeyedSlot(names[i]);; ++slot) {
                std::uint32_t& held = slots[slot & 0xffffu];
                if (held == 0 || names[held - 1] == names[i]) {
                    held = i + 1;
                    break;
                }
            }
        benchmark::DoNotOptimize(slots.data());
    }
}

const std::vector<std::string>& RandomNames() {
    static const std::vector<std::string> names = [] {
        std::mt19937_64 random(20000);
        std::vector<std::string> drawn;
        for (std::size_t i = 0; i < labelCount; ++i) drawn.push_back(NameFrom(random()));
        return drawn;
    }();
    return names;
}

void DefineAndLookUp(benchmark::State& state, const std::vector<std::string>& names) {
    numberer::SymbolTable table;
    for (auto _ : state) {
        table.Clear();
        std::int32_t number = 100;
        for (const std::string& name : names) table.Append(name, number += 10);
        std::int64_t sum = 0;
        for (const std::string& name : names) sum += numberer::LookupSymbol(table, name);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["labels"] = static_cast<double>(names.size());
}

void ChosenLabels(benchmark::State& state) { DefineAndLookUp(state, ChosenNames()); }
void RandomLabels(benchmark::State& state) { DefineAndLookUp(state, RandomNames()); }

void ChosenLabelsUnkeyed(benchmark::State& state) { UnkeyedIndex(state, ChosenNames()); }
void RandomLabelsUnkeyed(benchmark::State& state) { UnkeyedIndex(state, RandomNames()); }

BENCHMARK(RandomLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(ChosenLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomLabelsUnkeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(ChosenLabelsUnkeyed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
