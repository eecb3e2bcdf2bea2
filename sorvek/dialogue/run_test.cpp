#include "sorvek/dialogue/run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "sorvek/dialogue/dialogue_test_support.hpp"
#include "sorvek/job/screen_test_support.hpp"

namespace sorvek {
namespace {

using ::testing::Conditional;
using ::testing::Not;
using testing::DialogueJob;
using testing::HasRow;
using testing::HasRowTimes;
using testing::HasShown;
using testing::InTempDir;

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
        {"", 0, "Plaintext?  (ESC) ends", 1},
        {"plain.txt", 0, "Plaintext:", 0},
        {"plain.txt", 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        DialogueJob t("");
        t.job.state.inFileName = c.inFile;
        t.job.state.displayMode = i16(c.display);
        t.job.state.keystringToKeytext = i16(1);
        t.job.state.keytextLength = i16(7);
        t.job.state.keytextIndex = i16(190);
        EXPECT_EQ(t.runLines(63, {66}), 66);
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
    fontOnly.runLines(63, {66});
    EXPECT_EQ(fontOnly.job.state.keytextLength.value(), 0);
}

TEST(Run, AnErrorOfTheRunStaysReadableUntilAKey) {
    // Display P into a file goes on to the report at once, unless the run
    // reported an error: a full disk shows until a key is typed.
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
        EXPECT_EQ(t.runLines(66, {67}), 67);
        const bool full = std::string(output) == "/dev/full";
        const HasShown error("Error 61 in line");
        EXPECT_THAT(t.screenLog(), Conditional(full, error, Not(error)));
        EXPECT_EQ(t.backend->atEnd(), full);  // the key was waited for
    }
}

TEST(Run, OutOfMemoryGoesToTheReport) {
    DialogueJob t("");
    JobState& s = t.job.state;
    s.verb = " decrypt";
    s.startTime = "10:11:12";
    t.job.line(66);
    try {
        t.job.attempt([] { throw std::bad_alloc(); });
        FAIL() << "the handler went on";
    } catch (const ResumeAtLine& resume) {
        EXPECT_EQ(resume.line, 67);
    }
    EXPECT_EQ(t.runLines(67, {69}), 69);
    // The message is shown until the report clears the screen.
    EXPECT_THAT(t.screenLog(), HasShown("Out of memory"));
    EXPECT_THAT(t.screen(), HasRow("Began decryption 10:11:12"));
    EXPECT_THAT(t.screen(), HasRow("Ended decryption"));
    EXPECT_THAT(t.screen(), HasRow("Run time: 0 seconds"));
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
        EXPECT_EQ(t.runLines(69, {71}), 71);
        EXPECT_THAT(t.screen(), HasRow("Name error 53"));
        EXPECT_THAT(t.screen(), HasRow("Error 53 in line 80"));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("plain.txt")));
    }
    {
        // An input that cannot be overwritten: one failed blank, not one
        // report for every blank; the clean-up goes on to the keyfile.
        InTempDir here;
        std::filesystem::create_directory(here.dir.file("sub"));
        here.dir.write("key.bin", "0123456789");
        DialogueJob t("oo");
        JobState& s = t.job.state;
        s.inFileName = "sub";
        s.inLabel = "Plaintext file";
        s.cipherCount = 50;
        s.keyfileName = "key.bin";
        s.keyfileCycle = i16(1);
        s.keyfileSize = 4;
        EXPECT_EQ(t.runLines(69, {72}), 72);
        EXPECT_TRUE(t.backend->atEnd());
        // The open, the first blank and the deletion.
        EXPECT_THAT(t.screen(), HasRowTimes("Error 75 in line 70", 2));
        EXPECT_THAT(t.screen(), HasRowTimes("Error 52 in line 70", 1));
        EXPECT_TRUE(std::filesystem::is_directory(here.dir.file("sub")));
        EXPECT_FALSE(std::filesystem::exists(here.dir.file("key.bin")));
    }
}

}  // namespace
}  // namespace sorvek
