// The cipher loop's quick ways (on plain integers) show what its checked way
// shows: every display, with keys switching the display during the run,
// with and without a keyfile, on printable text and on any bytes, run once
// as the program runs and once with every character the checked way. Every
// snapshot, every image of a pixel screen and the ciphertext are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/transform.hpp"
#include "testkit/answers.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek {
namespace {

using testing::DialogueJob;

struct Job {
    testkit::SorvekAnswers answers;
    std::string plaintext, keyfile;
    std::string describe() const { return answers.script(); }
};

// What a run left: its exit status, the snapshots, each image of a pixel
// screen by its name, the ciphertext.
struct Seen {
    int status = 0;
    std::string snapshots;
    std::map<std::string, std::string> images;
    std::string ciphertext;
};

Seen run(const Job& job, bool checkedOnly) {
    testkit::InTempDir here;
    here.dir.write("plain.bin", job.plaintext);
    if (!job.keyfile.empty()) here.dir.write("key.bin", job.keyfile);
    pc::ScriptOptions options;
    options.snapshotFile = here.dir.file("screens");
    Seen seen;
    checkedWaysOnly = checkedOnly;
    {
        DialogueJob t(job.answers.script(), options);
        seen.status = t.runProgram();
    }
    checkedWaysOnly = false;
    // Without the free space of the disk and the run time, which differ
    // from run to run.
    std::istringstream lines(here.dir.read("screens"));
    for (std::string line; std::getline(lines, line);)
        if (line.find("Bytes free") == std::string::npos &&
            line.find("Run time") == std::string::npos)
            seen.snapshots += line + "\n";
    seen.ciphertext = here.dir.read("cipher.txt");
    for (const auto& entry : std::filesystem::directory_iterator(here.dir.path()))
        if (entry.path().extension() == ".ppm")
            seen.images[entry.path().filename().string()] =
                testkit::readFile(entry.path().string());
    return seen;
}

// The jobs: each display picked at the question, the pixel screens 1 and 2
// for the plots, and now and then keys polled during the run.
std::vector<Job> jobs() {
    std::mt19937 random(20260103);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Job> all;
    for (int trial = 0; trial < 4 * display::count; ++trial) {
        const int code = trial % display::count;
        const DisplayKind& kind = displayKinds[code];
        Job job;
        testkit::SorvekAnswers& a = job.answers;
        a.input = "plain.bin{Enter}";
        a.withDisplay(kind.letter);
        if (kind.pixelScreen && below(2)) a.screen = "2{Enter}";
        if (kind.correlates && below(2)) a.correlation = "c";
        if (below(2)) {
            a.withKeyfile("key.bin", std::to_string(below(200)));
            for (int n = 1 + below(300); n > 0; --n) job.keyfile += static_cast<char>(below(256));
        }
        a.autokey = below(2) ? "N" : "{Enter}";
        a.generator = below(2) ? "U" : "{Enter}";
        a.security = std::to_string(1 + below(9)) + "{Enter}";
        // Keys during the run: displays, the spacebar, the continuous
        // coefficient, other keys, once in a while ESC.
        const std::string keys = std::string(runDisplayKeys) + " x";
        std::string polled;
        for (int n = trial < display::count ? 0 : below(8); n > 0; --n) {
            polled += "{poll " + std::to_string(1 + below(3000)) + "}";
            polled += below(40) == 0 ? std::string("{Esc}")
                                     : std::string(1, keys[below(static_cast<int>(keys.size()))]);
        }
        a.typed = polled;
        // Whatever display the run ends on, the keys after it.
        a.afterRun = "{Enter}";
        a.overwriteInput = a.rerun = "{Enter}{Enter}{Enter}{Enter}";
        const bool printable = below(3) != 0;
        for (int n = 1000 + below(5000); n > 0; --n) {
            const int c = printable ? (n % 64 == 0 ? 10 : 32 + below(95)) : below(256);
            job.plaintext += static_cast<char>(c == 26 ? 'z' : c);
        }
        all.push_back(job);
    }
    return all;
}

TEST(FastWays, EveryDisplayShowsWhatTheCheckedWayShows) {
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.describe());
        const Seen quick = run(job, false), checked = run(job, true);
        EXPECT_EQ(quick.status, checked.status);
        EXPECT_EQ(quick.ciphertext, checked.ciphertext);
        ASSERT_FALSE(quick.snapshots.empty());
        EXPECT_EQ(quick.snapshots, checked.snapshots);
        EXPECT_EQ(quick.images.size(), checked.images.size());
        for (const auto& [name, image] : quick.images) {
            const auto other = checked.images.find(name);
            ASSERT_NE(other, checked.images.end()) << name;
            EXPECT_TRUE(other->second == image) << name << " differs";
        }
    }
}

}  // namespace
}  // namespace sorvek
