#include "sorvek/dialogue/run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "sorvek/dialogue/dialogue_test.hpp"
#include "sorvek/engine/display_table.hpp"
#include "testkit/screen_matchers.hpp"
#include "sorvek/job/lines.hpp"

namespace sorvek {
namespace {

using ::testing::Conditional;
using testing::DialogueJob;
using ::testing::Not;
using testkit::HasRow;
using testkit::HasRowTimes;
using testkit::HasShown;
using testkit::InTempDir;

TEST(Run, ClockSeconds) {
    EXPECT_EQ(clockSeconds("00:00:00"), 0);
    EXPECT_EQ(clockSeconds("23:59:58"), 86398);
    EXPECT_EQ(clockSeconds("12:34:56"), 45296);
    EXPECT_EQ(clockSeconds(""), 0);
}

TEST(Run, HeadingOfThePlaintextDisplay) {
    struct Case {
        const char* inFile;
        int display;
        const char* shown;
        int beeps;
    };
    const Case cases[] = {
        {"", display::plaintext, "Plaintext?  (ESC) ends", 1},
        {"plain.txt", display::plaintext, "Plaintext:", 0},
        {"plain.txt", display::blank, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        DialogueJob t("");
        t.job.state.inFileName = c.inFile;
        t.job.state.displayMode = i16(c.display);
        t.job.state.keystringToKeytext = i16(1);
        t.job.state.keytextLength = i16(7);
        t.job.state.keytextIndex = i16(190);
        EXPECT_EQ(t.runLines(line::runStart, {line::timedRun}), line::timedRun);
        if (c.shown) {
            EXPECT_THAT(t.screen(), HasRow(c.shown));
        } else {
            EXPECT_THAT(t.screenLog(), Not(HasShown("Plaintext")));
        }
        EXPECT_EQ(t.backend->tones(), c.beeps);
        EXPECT_EQ(t.job.state.currentBank.value(), 1);
        EXPECT_EQ(t.job.state.keytextLength.value(), 7);
        EXPECT_EQ(t.job.state.keytextIndex.value(), 0);
    }
    // A keystring for the fontstring only is not read by the run.
    DialogueJob fontOnly("");
    fontOnly.job.state.keytextLength = i16(7);
    fontOnly.runLines(line::runStart, {line::timedRun});
    EXPECT_EQ(fontOnly.job.state.keytextLength.value(), 0);
}

TEST(Run, AFailedWriteEndsTheRunIncompleteWithoutAnExtraKey) {
    // Display P into a file goes on to the report at once, also after an
    // error: the incomplete run's line carries it, and the next key stays
    // for the next question.
    InTempDir here;
    here.dir.write("plain.txt", "abc");
    for (const char* output : {"cipher.txt", "/dev/full"}) {
        SCOPED_TRACE(output);
        DialogueJob t("x");
        JobState& s = t.job.state;
        s.encryptMode = i16(1);
        s.securityLevel = i16(1);
        s.inFileName = "plain.txt";
        s.outFileName = output;
        t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
        t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
        EXPECT_EQ(t.runLines(line::runStart, {line::report}), line::report);
        const bool full = std::string(output) == "/dev/full";
        // The bytes fail at the close, after the loop's last line, and the
        // message follows the echo of the plaintext.
        const auto error = HasRow("abcError 61 in line 1");
        EXPECT_THAT(t.screen(), Conditional(full, error, Not(error)));
        EXPECT_FALSE(t.backend->atEnd());
        EXPECT_EQ(t.job.run.complete, !full);
        EXPECT_FALSE(t.job.run.on);
    }
}

TEST(Run, NoCleanUpWhenTheOutputsNameReachesAnotherFileByThen) {
    // The run puts cipher.txt in place; before the clean-up something else
    // takes the name (a file of the same size): the input is kept.
    InTempDir here;
    here.dir.write("plain.txt", "abc");
    DialogueJob t("o");
    JobState& s = t.job.state;
    s.encryptMode = i16(1);
    s.securityLevel = i16(1);
    s.inLabel = "Plaintext file";
    s.outLabel = "Ciphertext file";
    s.inFileName = "plain.txt";
    s.outFileName = "cipher.txt";
    t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
    t.services.files.openOutput(i16(3), s.outFileName, 0644);
    EXPECT_EQ(t.runLines(line::runStart, {line::report}), line::report);
    ASSERT_TRUE(t.job.run.complete);
    const std::string written = here.dir.read("cipher.txt");
    ASSERT_EQ(written.size(), 3u);
    std::filesystem::remove(here.dir.file("cipher.txt"));
    here.dir.write("cipher.txt", "xyz");
    EXPECT_EQ(t.runLines(line::inputOverwrite, {line::keyfileOverwrite}), line::rerun);
    EXPECT_THAT(t.screen(),
                HasRow("Run incomplete (the output was replaced): plaintext file plain.txt kept;"));
    EXPECT_THAT(t.screen(), HasRow("ciphertext file cipher.txt reaches another file now"));
    EXPECT_EQ(here.dir.read("plain.txt"), "abc");
    EXPECT_EQ(here.dir.read("cipher.txt"), "xyz");
}

// The key after the run waits under a last screen of the run that says
// nothing of it: the window title does, for as long as the wait lasts.
TEST(Run, TheWaitAfterTheRunIsInTheWindowTitle) {
    struct Case {
        int display;
        const char* outFile;
        bool waits;
    };
    const Case cases[] = {
        {display::plaintext, "cipher.txt", false},  // the report follows at once
        {display::plaintext, "", true},             // decrypted onto the screen
        {display::blank, "cipher.txt", true},
        {display::strings, "cipher.txt", true},
    };
    InTempDir here;
    here.dir.write("cipher.txt", "abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " " + c.outFile);
        DialogueJob t("x");
        JobState& s = t.job.state;
        s.securityLevel = i16(1);
        s.inFileName = "cipher.txt";
        s.outFileName = c.outFile;
        s.displayMode = i16(c.display);
        t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
        if (!s.outFileName.empty())
            t.services.files.openFile(i16(3), "back.txt", FileMode::forOutput);
        EXPECT_EQ(t.runLines(line::timedRun, {line::report}), line::report);
        const std::string titled = " title sorvek: press a key\n";
        const std::string& log = t.log();
        const std::size_t at = log.find(titled);
        EXPECT_EQ(at != std::string::npos, c.waits) << log;
        EXPECT_EQ(log.find(titled, at + 1), std::string::npos) << log;  // one wait
        EXPECT_EQ(t.backend->atEnd(), c.waits);
        EXPECT_EQ(t.backend->title(), "");  // the program's name again
    }
}

TEST(Run, TheReportShowsCountsPastTheSinglesWhole) {
    struct Case {
        Single single;
        std::uint64_t total;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // As a single shows them, up to where a single counts.
        {1234, 1234, " 1234 plaintext chrs; check: 32", " 1234 ciphertext chrs"},
        {12345678, 12345678, " 1.234568E+7 plaintext chrs; check: 32",
         " 1.234568E+7 ciphertext chrs"},
        {16777216, 16777216, " 1.677722E+7 plaintext chrs; check: 32",
         " 1.677722E+7 ciphertext chrs"},
        // A single stands still at 2^24: the whole count instead.
        {16777216, 67108864, " 67108864 plaintext chrs; check: 32", " 67108864 ciphertext chrs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        DialogueJob t("");
        JobState& s = t.job.state;
        s.verb = " encrypt";
        s.plainCount = s.cipherCount = c.single;
        s.plainTotal = s.cipherTotal = c.total;
        EXPECT_EQ(t.runLines(line::report, {line::inputOverwrite}), line::inputOverwrite);
        EXPECT_THAT(t.screen(), HasRow(c.plain));
        EXPECT_THAT(t.screen(), HasRow(c.cipher));
    }
}

TEST(Run, OutOfMemoryGoesToTheReport) {
    DialogueJob t("");
    JobState& s = t.job.state;
    s.verb = " decrypt";
    s.startTime = "10:11:12";
    t.job.line(line::timedRun);
    try {
        t.job.attempt([] { throw std::bad_alloc(); });
        FAIL() << "the handler went on";
    } catch (const ResumeAtLine& resume) {
        EXPECT_EQ(resume.line, 67);
    }
    s.inFileName = "c.txt";
    s.inLabel = "Ciphertext file";
    EXPECT_EQ(t.runLines(line::report, {line::inputOverwrite}), line::inputOverwrite);
    // The message is shown until the report clears the screen.
    EXPECT_THAT(t.screenLog(), HasShown("Out of memory"));
    EXPECT_THAT(t.screen(), HasRow("Began decryption 10:11:12"));
    EXPECT_THAT(t.screen(), HasRow("Ended decryption"));
    EXPECT_THAT(t.screen(), HasRow("Run time: 0 seconds"));
    // No run ended complete: the input is not offered for destruction.
    EXPECT_EQ(t.runLines(line::inputOverwrite, {}), line::rerun);
    EXPECT_THAT(t.screen(),
                HasRow("Run incomplete (Error 7 in line 66): ciphertext file c.txt kept"));
}

// What a complete run leaves for the clean-up: the files it used.
void completeRun(DialogueJob& t, const char* input, const char* keyfile = nullptr) {
    t.job.run.complete = true;
    if (input) t.job.run.inputFile = FileTable::statusOf(input)->identity;
    if (keyfile) t.job.run.keyfileFile = FileTable::statusOf(keyfile)->identity;
}

TEST(Cleanup, FailuresAreReportedWithTheirLines) {
    {
        // The rename follows a letter prompt: its failure is in line 80.
        InTempDir here;
        here.dir.write("plain.txt", "abcdef");
        DialogueJob t("or");
        JobState& s = t.job.state;
        s.inFileName = "plain.txt";
        s.inLabel = "Plaintext file";
        s.outFileName = "gone.txt";
        s.outLabel = "Ciphertext file";
        s.cipherCount = 6;
        completeRun(t, "plain.txt");
        EXPECT_EQ(t.runLines(line::inputOverwrite, {line::keyfileOverwrite}),
                  line::keyfileOverwrite);
        EXPECT_THAT(t.screen(), HasRow("Name error 53"));
        EXPECT_THAT(t.screen(), HasRow("Error 53 in line 80"));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("plain.txt")));
    }
    {
        // An input that is no regular file is neither overwritten nor
        // deleted, and no rename follows; the clean-up goes on to the
        // keyfile, overwritten whole.
        InTempDir here;
        std::filesystem::create_directory(here.dir.file("sub"));
        here.dir.write("key.bin", "0123456789");
        std::filesystem::create_hard_link(here.dir.file("key.bin"), here.dir.file("keep.bin"));
        DialogueJob t("oo");
        JobState& s = t.job.state;
        s.inFileName = "sub";
        s.inLabel = "Plaintext file";
        s.outFileName = "cipher.txt";
        s.cipherCount = 50;
        s.keyfileName = "key.bin";
        s.keyfileCycle = i16(1);
        s.keyfileSize = 4;
        completeRun(t, "sub", "key.bin");
        EXPECT_EQ(t.runLines(line::inputOverwrite, {line::rerun}), line::rerun);
        EXPECT_TRUE(t.backend->atEnd());
        EXPECT_THAT(t.screen(), HasRow("   sub is not a regular file: not overwritten"));
        EXPECT_THAT(t.screenLog(), Not(HasShown("(R)ename")));
        EXPECT_THAT(t.screenLog(), Not(HasShown("Error")));
        EXPECT_TRUE(std::filesystem::is_directory(here.dir.file("sub")));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("key.bin")));
        EXPECT_EQ(here.dir.read("keep.bin"), std::string(10, ' '));
    }
}

}  // namespace
}  // namespace sorvek
