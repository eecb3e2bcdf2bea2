// The built sorvek meeting hostile names and settings: a resident keytext
// setting that is a FIFO or an endless device, names in the listing whose
// bytes would act on the console, and names outside ASCII in a UTF-8 and a
// Latin-1 locale, listed, typed and opened. Each row runs the program with
// the script back end in a folder of its own.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

namespace fsys = std::filesystem;
using testkit::readFile;
using testkit::writeFile;

// The answers of a job from its input file on: the resident keytext, no
// keyfile, the default options, the blank display (a key follows the run),
// password "pw", no fontstring; after the run its key, no clean-up, and a
// rerun when asked for.
std::string wholeJob(bool encrypt, const std::string& input, const std::string& output,
                     bool rerun = false) {
    testkit::SorvekAnswers a;
    a.mode = encrypt ? "E" : "D";
    a.input = input + "{Enter}";
    a.output = output + "{Enter}";
    a.display = "b";
    a.afterRun = "x";
    a.rerun = rerun ? "r" : "{Enter}";
    return a.script();
}

// A cell of the listing: `glyphs` (`count` of them) padded to 18.
std::string cell(const std::string& glyphs, std::size_t count) {
    return glyphs + std::string(18 - count, ' ');
}

const std::string plaintext = "Rendez-vous au caf\xc3\xa9 \xc3\xa0 midi.\n";

struct Row {
    const char* name;
    std::string locale;                                 // LANG and LC_ALL
    std::vector<std::string> files;                     // made in the folder, holding the plaintext
    std::function<void(const std::string& dir)> setUp;  // anything else the row needs
    std::string keytextFile;                            // SORVEK_KEYTEXT_FILE; "" the folder's own
    std::string keys;
    // What the run must show: its status, texts on its screens or on its
    // standard error, files it leaves (names as on disk, with their
    // contents, "" for any).
    int status;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
    std::string error;
    std::vector<std::pair<std::string, std::string>> left;
    int beeps = -1;  // at the first snapshot; -1: not checked
};

TEST(SorvekHostile, NamesAndSettingsFromOutsideNeverHangActOnTheScreenOrGoAstray) {
    const std::string utf8 = "C.UTF-8", latin1 = "en_US.ISO-8859-1";
    // clang-format off
    const Row rows[] = {
        {"keytext setting is a FIFO without a writer", utf8, {},
         [](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0); },
         "fifo", "E", 2, {}, {}, "fifo is not a regular file", {}},
        {"keytext setting is an endless device", utf8, {}, nullptr, "/dev/zero", "E", 2, {}, {},
         "resident keytext file /dev/zero is not a regular file", {}},
        {"names in the listing with bytes that move the cursor or clear the screen", utf8,
         {"KEY.TXT", "\x07-bell", "\x0b-home", "\x0c-clear", "\x0d-cr", "\x1c\x1d\x1e\x1f-move",
          "\x1b]2;PWNED\x07"},
         nullptr, "", "E", 3,
         // Sorted, each in its cell, as glyphs; the question after them.
         {"\n" + cell("\u2022-bell", 6) + cell("\u2642-home", 6) + cell("\u2640-clear", 7) +
              "\u266a-cr\n",
          "\n" + cell("\u2190]2;PWNED\u2022", 10) + cell("\u221f\u2194\u25b2\u25bc-move", 9) +
              "KEY     .TXT      keytext .txt\n",
          "Plaintext file to encrypt?"},
         {}, "", {}, 0},
        {"a UTF-8 name typed in a UTF-8 locale", utf8, {"caf\xc3\xa9.txt"}, nullptr, "",
         wholeJob(true, "caf{x82}.txt", "sortie-{x82}.cip", true) +
             wholeJob(false, "SORTIE-{x82}.CIP", "retour-{x82}.txt"),
         0, {"caf\u00e9    .txt", "Plaintext file caf\u00e9.txt"}, {"Name error"}, "",
         {{"sortie-\xc3\xa9.cip", ""}, {"retour-\xc3\xa9.txt", plaintext}}},
        {"a Latin-1 name typed in a Latin-1 locale", latin1, {"caf\xe9.txt"}, nullptr, "",
         wholeJob(true, "caf{x82}.txt", "sortie-{x82}.cip", true) +
             wholeJob(false, "SORTIE-{x82}.CIP", "retour-{x82}.txt"),
         0, {"caf\u00e9    .txt"}, {"Name error"}, "",
         {{"sortie-\xe9.cip", ""}, {"retour-\xe9.txt", plaintext}}},
        {"a character the code page lacks is listed as a stand-in", utf8,
         {"\xc5\xbc\xc3\xb3\xc5\x82w.txt"}, nullptr, "", "E", 3, {"?\u00f3?w    .txt"}, {}, "",
         {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = testkit::makeTempDir();
        writeFile(dir + "/keytext.txt", "A resident keytext of the tests, nothing more.\n");
        for (const std::string& file : row.files) writeFile(dir + "/" + file, plaintext);
        if (row.setUp) row.setUp(dir);

        testkit::RunOptions options;
        options.directory = dir;
        options.keys = row.keys;
        options.env["LANG"] = options.env["LC_ALL"] = row.locale;
        options.env["SORVEK_KEYTEXT_FILE"] = row.keytextFile.empty() ? dir + "/keytext.txt"
                                             : row.keytextFile[0] == '/'
                                                 ? row.keytextFile
                                                 : dir + "/" + row.keytextFile;
        options.timeoutSeconds = 20;
        // A setting read without end must end in the message, not in all
        // the machine's memory. (A sanitizer's build needs room beyond any
        // such limit; it is only run as built here.)
#ifndef __SANITIZE_ADDRESS__
        options.beforeStart = [] {
            const struct rlimit most = {rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &most);
        };
#endif
        const testkit::RunResult r = testkit::runProcess(SORVEK_PROGRAM, options);
        const auto last = testkit::lastScreen(r.screens);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, row.status) << r.err << last;
        if (!row.error.empty()) {
            EXPECT_NE(r.err.find(row.error), std::string::npos) << r.err;
            EXPECT_EQ(r.err.rfind("sorvek: resident keytext file ", 0), 0u) << r.err;
        }
        for (const std::string& text : row.shown)
            EXPECT_NE(r.screens.find(text), std::string::npos) << text << "\n" << r.screens;
        for (const std::string& text : row.notShown)
            EXPECT_EQ(r.screens.find(text), std::string::npos) << text << "\n" << r.screens;
        if (row.beeps >= 0) {
            const auto snapshots = testkit::snapshots(r.screens);
            ASSERT_FALSE(snapshots.empty());
            EXPECT_NE(snapshots.front().header().find(" beeps " + std::to_string(row.beeps)),
                      std::string::npos)
                << snapshots.front();
        }
        for (const auto& [file, contents] : row.left) {
            EXPECT_TRUE(fsys::exists(dir + "/" + file)) << file;
            if (!contents.empty()) {
                EXPECT_EQ(readFile(dir + "/" + file), contents) << file;
            }
        }
        fsys::remove_all(dir);
    }
}

}  // namespace
