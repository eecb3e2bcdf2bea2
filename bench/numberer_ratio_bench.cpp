// The whole numberer process against a bare C program of the same two
// passes (bare_numberer.c), side by side: each iteration starts numberer as
// a user runs it without a terminal (from its command line, or its dialogue
// answered by a key script on the script back end) and then the bare
// program, and the ratio is taken pair by pair, so that a machine whose
// speed drifts moves both. The first pair of every case must give the same
// output file and the same error list byte for byte, or the case fails.
//
// The source is generated: a main file of about a million lines (by
// default) with include files nested four deep, labels, references, strings,
// comments, DATA, verbatim and conditional lines, long lines and the three
// kinds of line end.
//
//     numberer_ratio_bench [--pairs=N] [--lines=N] [--prepare=DIR]
//                          [benchmark flags]
//
// --prepare=DIR only writes the cases into DIR and prints the two commands
// of each, for timing them with another tool (or profiling one of them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_pairs.hpp"
#include "testkit/answers.hpp"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string name;
    bool dialogue;  // the questions answered by a key script, else the command line
    int start, step;
    bool suppress, eliminate;
    std::string digits;  // the conditional digits on
};

const std::vector<Case> cases = {
    {"command_line_kept", false, 100, 10, false, false, "0"},
    {"command_line_squeezed", false, 1, 1, true, true, "03"},
    {"dialogue_script", true, 100, 10, false, false, "0"},
};

int pairs = 5;
bool failed = false;
long sourceLines = 1000000;

// One generated line with one of the three line ends, mostly CR LF.
void Line(std::string& file, const std::string& text, std::mt19937& random) {
    file += text;
    const unsigned r = random() % 100;
    file += r < 85 ? "\r\n" : r < 95 ? "\n" : "\r";
}

// A line of the body, references to the labels L0 .. L{labels-1}.
std::string BodyLine(std::mt19937& random, int labels) {
    const auto label = [&] { return std::to_string(random() % static_cast<unsigned>(labels)); };
    switch (random() % 20) {
    case 0: return "\tFOR I = 1 TO 10 : X = X + I : NEXT I";
    case 1: return "\tIF X > 5 THEN GOTO [L" + label() + "]";
    case 2: return "' a comment line with [brackets] in it";
    case 3: return "= 1, 2, 3, 4, 5, 6, 7, 8";
    case 4: return "\tPRINT \"VALUE [\"; X; \"] 'quoted\"  : GOSUB [ l" + label() + " ]";
    case 5: return "1PRINT \"DEBUG\"; X";
    case 6: return "0  PRINT \"PLAIN\"";
    case 7: return "3GOSUB [L" + label() + "]   ' the third variant";
    case 8: return "!PRINT USING \"###\"; X  ' kept [as is]";
    case 9: return "";
    case 10: return "   \t  ";
    case 11: return "\tON X GOTO [L1], [L2], [L" + label() + "]   : RETURN";
    case 12: return "A$ = \"unclosed [string";
    case 13: return "=";
    case 14: return "\t\tX(I) = Y(I) * 2 + Z(I)   :   Y(I) = 0  ' arrays";
    case 15: return "PRINT [L" + label() + "]; [L" + label() + "]; \"[\"; [L" + label();
    case 16: return "'";
    case 17: return "IF A$=\"\" THEN 'nothing to do";
    case 18:
        // Longer than a line can be: cut to 255 characters.
        return "REM " + std::string(200 + random() % 200, 'x') + " [L" + label() + "]";
    default: return "\tLET Q = Q + 1";
    }
}

// The include chain: LIB1 includes LIB2, LIB2 includes LIB3, LIB3 ends at
// a byte 26 with text after it; four levels with the main file.
void WriteIncludes(const fs::path& dir, std::mt19937& random, int labels) {
    for (int level = 1; level <= 3; ++level) {
        std::string file;
        for (int i = 0; i < 6; ++i) Line(file, BodyLine(random, labels), random);
        if (level < 3) Line(file, "  %lib" + std::to_string(level + 1) + ".bas", random);
        for (int i = 0; i < 3; ++i) Line(file, BodyLine(random, labels), random);
        if (level == 3)
            file +=
                "\x1a"
                "PRINT \"after the end\"\r\n";
        std::ofstream(dir / ("LIB" + std::to_string(level) + ".BAS"), std::ios::binary) << file;
    }
}

// The main file: about sourceLines lines read in a pass, the include files
// counted; 100 labels defined once each, a few errors (an undefined
// reference, a duplicate label, an include that does not exist).
void WriteMain(const fs::path& dir, std::mt19937& random) {
    constexpr int labels = 100;
    constexpr int includeLines = 30;  // lines a pass reads for one include of LIB1
    // The main file has fewer lines than a pass reads: all labels come early enough.
    const long labelEvery = std::max(1L, sourceLines / (labels + 20));
    std::string file;
    long count = 0;
    int defined = 0;
    for (long i = 0; count < sourceLines; ++i) {
        if (i % labelEvery == 0 && defined < labels) {
            const int k = defined++;
            switch (k % 4) {
            case 0:
                Line(file, "[L" + std::to_string(k) + "] X" + std::to_string(k) + " = 0  ' start",
                     random);
                break;
            case 1: Line(file, "[L" + std::to_string(k) + "]", random); break;
            case 2:
                Line(file, "  [l" + std::to_string(k) + "]  ' a label with a comment", random);
                break;
            default:
                Line(file, "[L" + std::to_string(k) + "]PRINT [L" + std::to_string(k) + "]",
                     random);
                break;
            }
        } else if (i == 5000) {
            Line(file, "GOSUB [NOWHERE]", random);
        } else if (i == 7000) {
            Line(file, "[L0] PRINT \"again\"", random);
        } else if (i == 9000) {
            Line(file, "%missing.bas", random);
        } else if (i % 300 == 150) {
            Line(file, "%lib1.bas", random);
            count += includeLines - 1;
        } else {
            Line(file, BodyLine(random, labels), random);
        }
        ++count;
    }
    std::ofstream(dir / "MAIN.BAS", std::ios::binary) << file;
}

std::string KeyScript(const Case& c, const fs::path& dir) {
    testkit::NumbererAnswers a;
    a.input = (dir / "MAIN.BAS").string();
    a.output = (dir / "OUT.BAS").string();
    a.start = std::to_string(c.start);
    a.step = std::to_string(c.step);
    a.comments = c.suppress ? "Y" : "N";
    a.blanks = c.eliminate ? "Y" : "N";
    return a.script();
}

void Prepare(const fs::path& dir, const Case& c) {
    fs::create_directories(dir);
    std::mt19937 random(20261222);
    WriteIncludes(dir, random, 100);
    WriteMain(dir, random);
    if (c.dialogue) {
        if (c.digits != "0") throw std::logic_error("the key script chooses no conditionals");
        std::ofstream(dir / "keys", std::ios::binary) << KeyScript(c, dir);
    }
}

std::vector<std::string> NumbererArgs(const Case& c) {
    if (c.dialogue) return {NUMBERER_PROGRAM};
    std::vector<std::string> args{NUMBERER_PROGRAM, "--start", std::to_string(c.start), "--step",
                                  std::to_string(c.step)};
    if (c.suppress) args.push_back("--no-comments");
    if (c.eliminate) args.push_back("--squeeze");
    // The source has errors: the output is written all the same.
    args.insert(args.end(), {"--keep-going", "--on", c.digits, "-o", "OUT.BAS", "MAIN.BAS"});
    return args;
}

std::vector<std::string> BareArgs(const Case& c, const fs::path& dir) {
    const std::string main = (dir / "MAIN.BAS").string();
    return {BARE_NUMBERER_PROGRAM,
            std::to_string(c.start),
            std::to_string(c.step),
            c.suppress ? "1" : "0",
            c.eliminate ? "1" : "0",
            c.digits.empty() ? "-" : c.digits,
            main,
            c.dialogue ? main : "MAIN.BAS",
            (dir / "BARE.BAS").string()};
}

void Compare(benchmark::State& state, const fs::path& dir, const Case& c) {
    // The source has errors: the command line says so with status 1, the
    // dialogue ends with 0 as every finished run of it does.
    const bench::Child ours{NumbererArgs(c), c.dialogue, (dir / "numberer.err").string(),
                            c.dialogue ? 0 : 1};
    const bench::Child bare{BareArgs(c, dir), false, (dir / "bare.err").string(), 1};
    bench::comparePairs(
        state, dir, ours, bare, "numberer",
        [&]() -> std::string {
            const std::string output = bench::readFile(dir / "OUT.BAS");
            if (output.empty() || output != bench::readFile(dir / "BARE.BAS"))
                return "numberer and the bare program give different outputs";
            if (bench::readFile(dir / "numberer.err") != bench::readFile(dir / "bare.err"))
                return "numberer and the bare program give different error lists";
            return "";
        },
        failed);
}

std::string Quoted(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + ("'" + a + "'");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string value, prepareInto;
    if (bench::takeFlag(argc, argv, "--pairs", value)) pairs = std::max(1, std::stoi(value));
    if (bench::takeFlag(argc, argv, "--lines", value)) sourceLines = std::max(1L, std::stol(value));
    bench::takeFlag(argc, argv, "--prepare", prepareInto);

    if (!prepareInto.empty()) {
        for (const Case& c : cases) {
            const fs::path dir = fs::absolute(fs::path(prepareInto) / c.name);
            Prepare(dir, c);
            std::cout << c.name << ":\n  sh -c 'cd " << dir.string() << " && "
                      << (c.dialogue ? "PCIO_KEYS=keys " : "") << "exec " << Quoted(NumbererArgs(c))
                      << " </dev/null'\n  sh -c 'cd " << dir.string() << " && exec "
                      << Quoted(BareArgs(c, dir)) << "'\n";
        }
        return 0;
    }

    const fs::path root =
        fs::temp_directory_path() / ("numberer-ratio-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        const fs::path dir = root / c.name;
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [dir, c](benchmark::State& state) {
                                         if (!fs::exists(dir / "MAIN.BAS")) Prepare(dir, c);
                                         Compare(state, dir, c);
                                     })
            ->Iterations(pairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return failed ? 1 : 0;
}
