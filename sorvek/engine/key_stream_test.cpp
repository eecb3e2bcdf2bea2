/*
 * Drives the key step, the keyfile's reopening and its skip on jobs built afresh for each case,
 * and checks the state they leave against values worked out by hand or by a separate formula. A
 * test switches sources on by filling JobState fields, opens the keyfile mostly through
 * reopenKeyfile, then calls skipKeyfile or keyStep. keySum, keytextIndex, the two texts and the
 * keyfile counts carry over between calls, so the number and order of steps matter to each
 * expected value. Real files in a temporary directory stand behind the keyfile, which lets tests
 * cut, replace or remove it between steps.
 */
#include "sorvek/engine/key_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sorvek/job/job_test.hpp"

namespace sorvek {
namespace {

using testing::TestJob;
using testkit::printableCharacters;
using testkit::TempDir;

TEST(KeyStep, EachSourceOnItsOwn) {
    TempDir dir;
    const std::string keyfile = dir.write("key.bin", "AB");
    // A generator made here gives the same first value as the unused one of the job, so the
    // expected term needs no fixed number.
    const int firstDraw = static_cast<int>(RandomGenerator().next() * 95);
    // keyStep takes the character out of its place and puts it behind the last one. The others
    // keep their order, so erasing and appending gives the same text.
    std::string fontAfter = printableCharacters();
    fontAfter.erase(fontAfter.find('@'), 1);
    fontAfter += '@';

    struct Case {
        const char* name;
        void (*setUp)(JobState&);
        int keySum;
        // Empty unless the fontstring is on, as no other source moves a character.
        std::optional<unsigned char> moved;
    };
    const Case cases[] = {
        {"none", [](JobState& s) { s.keySum = i16(9000); }, 9000 & 8191, std::nullopt},
        {"autokey",
         [](JobState& s) {
             // Any value but 0 switches the autokey on; the 2 itself does not enter the sum, which
             // is 94 + 100.
             s.autokeyAnswer = i16(2);
             s.plainCheck = i16(94);
             s.keySum = i16(100);
         },
         194, std::nullopt},
        {"generator",
         [](JobState& s) {
             s.prngAnswer = i16(1);
             s.keySum = i16(100);
         },
         100 + firstDraw, std::nullopt},
        // 10 + 'A'; position (75 mod 3) + 1 = 1, 'A' again.
        {"keystring",
         [](JobState& s) {
             // keytextIndex starts at 0, so character 1 is taken first. It is rewritten last, from
             // the sum that already holds both terms: (140 mod 95) + 32 = 77, which is 'M'.
             s.keytext = "ABC";
             s.keytextLength = i16(3);
             s.keySum = i16(10);
         },
         140, std::nullopt},
        // f = 1 (' '), keySum 32, j = 33 ('@'): 64 + 32 + 33.
        {"fontstring", [](JobState& s) { s.fontString = printableCharacters(); }, 129,
         static_cast<unsigned char>('@')},
        {"keyfile", [](JobState& s) { s.keyfileCycle = i16(1); }, 'A', std::nullopt},
    };
    for (const Case& c : cases) {
        TestJob t;
        JobState& s = t.job.state;
        c.setUp(s);
        // Opened directly and not through reopenKeyfile, which would raise keyfileCycle above the
        // 1 that setUp gave it.
        if (s.keyfileCycle.value() != 0)
            t.services.files.openFile(i16(2), keyfile, FileMode::forInput);
        EXPECT_EQ(keyStep(t.job), c.moved) << c.name;
        EXPECT_EQ(s.keySum.value(), c.keySum) << c.name;
        EXPECT_EQ(s.keytextIndex.value(), 1) << c.name;
        EXPECT_EQ(s.currentLine.value(), 26) << c.name;
        const std::string name = c.name;
        if (name == "keystring") {
            EXPECT_EQ(s.keytext, "MBC");
        } else if (name == "fontstring") {
            EXPECT_EQ(s.fontString, fontAfter);
        } else if (name == "keyfile") {
            EXPECT_EQ(s.keyfilePos, 1);
        }
    }
}

TEST(KeyStep, KeystringStepStartsAtCharacterOneThenTwo) {
    TestJob t;
    JobState& s = t.job.state;
    s.keytext = "ABC";
    s.keytextLength = i16(3);
    s.keySum = i16(10);
    keyStep(t.job);
    keyStep(t.job);
    // 140 + 'B' = 206; position (206 mod 3) + 1 = 3: 206 + 'C' = 273;
    // character 2 becomes (273 mod 95) + 32.
    EXPECT_EQ(s.keySum.value(), 273);
    EXPECT_EQ(s.keytext, "MsC");
}

TEST(KeyStep, KeyfileWrapsWhenItsEndIsReachedBeforeARead) {
    // The end is tested before a read and not after it. Five reads of five bytes therefore stay in
    // cycle 1 with keyfileSize still 0, and the sixth reopens the keyfile, giving cycle 2, size 5
    // and position 1.
    constexpr int n = 5;
    TempDir dir;
    const std::string keyfile = dir.write("key.bin", "12345");
    struct Case {
        int skip, steps;  // reads since the opening: skip + steps
        int cycle, size;
    };
    // clang-format off
    const Case cases[] = {
        {0, n, 1, 0},      {0, n + 1, 2, n},     {2, n - 1, 2, n}, {n + 3, n - 3, 2, n},
        {0, 2 * n, 2, n},  {0, 2 * n + 1, 3, n}, {3 * n, 1, 4, n},
    };
    // clang-format on
    for (const Case& c : cases) {
        TestJob t;
        JobState& s = t.job.state;
        s.keyfileName = keyfile;
        s.skipCount = static_cast<Single>(c.skip);
        // The first opening takes keyfileCycle from 0 to 1. This also switches the source on,
        // since keyStep passes over the keyfile while the cycle is 0.
        reopenKeyfile(t.job);
        skipKeyfile(t.job);
        for (int i = 0; i < c.steps; ++i) keyStep(t.job);
        const int reads = c.skip + c.steps;
        EXPECT_EQ(s.keyfileCycle.value(), c.cycle) << reads;
        EXPECT_EQ(s.keyfileSize, Single(c.size)) << reads;
        // Bytes read in the current cycle: after 11 reads in cycle 3 this is 11 - 5 * 2 = 1.
        // Skipped bytes count like those read by key steps.
        EXPECT_EQ(s.keyfilePos, Single(reads - n * (c.cycle - 1))) << reads;
    }
}

TEST(KeyStep, KeyfileCycleStopsAtItsTop) {
    TempDir dir;
    TestJob t;
    JobState& s = t.job.state;
    s.keyfileName = dir.write("key.bin", "A");
    // One below the top: the first reopening reaches 32767 and the next two must leave it there.
    // The keyfile is still read from its start each time, which the three 'A' terms in keySum
    // show.
    s.keyfileCycle = i16(32766);
    for (int i = 0; i < 3; ++i) {
        reopenKeyfile(t.job);
        keyStep(t.job);
    }
    EXPECT_EQ(s.keyfileCycle.value(), 32767);
    EXPECT_EQ(s.keyfileSize, 1);
    EXPECT_EQ(s.keySum.value(), 3 * 'A');
}

// Whole cycles are counted rather than read: the skip leaves the keyfile
// where reading it byte by byte would, with the same counts, for skips
// within the first cycle, at its end, and past many.
TEST(KeyfileSkip, LandsWhereReadingEveryByteWould) {
    TempDir dir;
    struct Case {
        std::string keyfile;
        float skip;
    };
    // The fraction in 3001.5 adds no pass: the counter runs to 3001, and 3002 fails the test. One
    // byte skipped 32767 times lands exactly on the highest cycle. The last keyfile is written as
    // two literals because a hex escape would otherwise take the 'c' as a further digit.
    const Case cases[] = {
        {"abc", 2},
        {"abc", 3},
        {"abc", 4},
        {"abc", 6},
        {"abc", 7},
        {"abc", 3001.5f},
        {"k", 32767},
        {std::string(28, 'q') + "", 900000},
        {"ab\x1a"
         "cdef",
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skip) + " on " + std::to_string(c.keyfile.size()));
        TestJob t;
        JobState& s = t.job.state;
        s.keyfileName = dir.write("key.bin", c.keyfile);
        s.skipCount = c.skip;
        reopenKeyfile(t.job);
        skipKeyfile(t.job);
        // Without a byte 26, find gives npos, which becomes -1 here and selects the whole size
        // below.
        const std::int64_t length = static_cast<std::int64_t>(c.keyfile.find('\x1a'));
        const std::int64_t cycleLength =
            length < 0 ? static_cast<std::int64_t>(c.keyfile.size()) : length;
        const auto passes = static_cast<std::int64_t>(c.skip);
        // Rounded up, because a cycle just used up is not reopened until another read is due: 6
        // bytes of "abc" end in cycle 2 at position 3, and 7 begin cycle 3.
        const std::int64_t cycle = (passes + cycleLength - 1) / cycleLength;
        EXPECT_EQ(s.keyfileCycle.value(), cycle);
        EXPECT_EQ(s.keyfilePos, Single(passes - (cycle - 1) * cycleLength));
        // In cycle 1 the only opening copied a keyfilePos of 0, so keyfileSize says nothing about
        // the length yet.
        if (cycle > 1) {
            EXPECT_EQ(s.keyfileSize, Single(cycleLength));
        }
        EXPECT_EQ(s.loopCount, Single(passes + 1));
        EXPECT_EQ(skipCycles(c.skip, cycleLength), cycle);
        // The next byte the key step reads.
        const std::int64_t next = passes % cycleLength;
        // A read at the end would fail, so the end is tested first and 0 stands for it. This is
        // the case when the skip used up its last cycle exactly.
        const unsigned char byte = t.services.files.atEndOfFile(i16(2)).value() != 0
                                       ? 0
                                       : t.services.files.readByte(i16(2));
        EXPECT_EQ(byte, next == 0 ? 0 : static_cast<unsigned char>(c.keyfile[next]));
    }
}

TEST(KeyfileSkip, EndsWhereTheSingleCountStopsGrowing) {
    TempDir dir;
    TestJob t;
    JobState& s = t.job.state;
    s.keyfileName = dir.write("key.bin", std::string(1 << 16, 'k'));
    // Above 2^24, where adding 1 to a single gives the same single again. The loop must stop on
    // that, as its counter could never pass the skip count.
    s.skipCount = 3e7f;
    reopenKeyfile(t.job);
    skipKeyfile(t.job);
    EXPECT_EQ(s.loopCount, 16777216.0f);
    // 2^24 passes over 2^16 bytes make 256 cycles. The last one is read to its end but not
    // reopened, so keyfilePos is the full length.
    EXPECT_EQ(s.keyfileCycle.value(), 256);
    EXPECT_EQ(s.keyfilePos, 65536.0f);
}

TEST(KeyStep, Byte26EndsTheKeyfile) {
    TempDir dir;
    TestJob t;
    JobState& s = t.job.state;
    s.keyfileName = dir.write("key.bin", std::string("AB\x1a"
                                                     "CD"));
    reopenKeyfile(t.job);
    for (int i = 0; i < 3; ++i) keyStep(t.job);
    EXPECT_EQ(s.keyfileCycle.value(), 2);
    EXPECT_EQ(s.keyfileSize, 2);
    EXPECT_EQ(s.keySum.value(), ('A' + 'B' + 'A') & 8191);
}

TEST(KeyStep, EmptyKeyfileReportsError62InLine23AndStepGoesOn) {
    TempDir dir;
    TestJob t;
    JobState& s = t.job.state;
    s.keyfileName = dir.write("empty.bin", "");
    s.keySum = i16(77);
    t.job.armErrorTrap();
    reopenKeyfile(t.job);
    constexpr int steps = 3;
    for (int i = 0; i < steps; ++i) keyStep(t.job);
    using Taken = testing::RecordingHandler::Taken;
    EXPECT_EQ(t.recorder.taken, std::vector<Taken>(steps, Taken{62, 23}));
    EXPECT_EQ(s.keyfileCycle.value(), 1 + steps);  // reopened at every step
    // The position is raised after a failed read too, but each step's reopening first sets it back
    // to 0, so it does not add up to 3.
    EXPECT_EQ(s.keyfilePos, 1);
    EXPECT_EQ(s.keySum.value(), 77);  // no keyfile term
    EXPECT_EQ(s.keytextIndex.value(), steps);
    EXPECT_EQ(s.errorCode.value(), 0);
}

TEST(KeyStep, AKeyfileThatChangesDuringTheRunEndsIt) {
    // The run's first opening records the keyfile; an opening that finds it
    // gone, or another file, or of another length, stops the run. Before
    // the run (the permutations of the setup) the same keyfile is read on
    // as it is.
    struct Case {
        const char* name;
        void (*change)(const TempDir&);
        bool changed;  // found at the opening; else the opening fails
    };
    const Case cases[] = {
        {"removed", [](const TempDir& d) { std::filesystem::remove(d.file("key.bin")); }, false},
        {"cut", [](const TempDir& d) { std::filesystem::resize_file(d.file("key.bin"), 0); }, true},
        {"grown", [](const TempDir& d) { d.write("key.bin", "0123456789ab"); }, true},
        {"replaced",
         [](const TempDir& d) {
             // Same length as before, so only the file's identity or its change time can give the
             // replacement away.
             d.write("other.bin", "9876543210");
             std::filesystem::rename(d.file("other.bin"), d.file("key.bin"));
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool inRun : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inRun ? " in the run" : " in the setup"));
            TempDir dir;
            TestJob t;
            t.job.armErrorTrap();
            JobState& s = t.job.state;
            s.keyfileName = dir.write("key.bin", "0123456789");
            t.job.run.on = inRun;
            reopenKeyfile(t.job);
            // Four bytes are taken before the change and ten steps follow it, so the end of the
            // ten bytes, and with it the next opening, falls inside the second loop.
            for (int i = 0; i < 4; ++i) keyStep(t.job);
            c.change(dir);
            bool broken = false;
            try {
                for (int i = 0; i < 10; ++i) keyStep(t.job);
            } catch (const RunBroken&) {
                broken = true;
            }
            EXPECT_EQ(broken, inRun);
            if (!inRun) continue;
            // Stopped at the opening, which counts no new cycle.
            EXPECT_EQ(s.keyfileCycle.value(), 1);
            EXPECT_EQ(t.job.run.keyfileChanged, c.changed);
            if (c.changed) {
                // A changed keyfile stops the run by comparison alone, with no failed operation to
                // record. A removed one fails to open, and that error is kept as the fault.
                EXPECT_FALSE(t.job.run.fault);
            } else {
                ASSERT_TRUE(t.job.run.fault);
                EXPECT_EQ(t.job.run.fault->number, 53);
                EXPECT_EQ(t.job.run.fault->line, 30);
            }
        }
    }
}

TEST(KeyStep, AKeyfileThatFailsInTheRunEndsItButAnEmptyOneGoesOn) {
    // An empty keyfile fails every read past its end, as it did from the
    // run's start: no fault of the run. One that cannot be read (the memory
    // of this process at address 0 gives EIO) stops the run.
    TempDir dir;
    for (const char* keyfile : {"empty", "/proc/self/mem"}) {
        SCOPED_TRACE(keyfile);
        const bool empty = std::string(keyfile) == "empty";
        TestJob t;
        t.job.armErrorTrap();
        JobState& s = t.job.state;
        s.keyfileName = empty ? dir.write("empty.bin", "") : keyfile;
        t.job.run.on = true;
        reopenKeyfile(t.job);
        bool broken = false;
        try {
            for (int i = 0; i < 3; ++i) keyStep(t.job);
        } catch (const RunBroken&) {
            broken = true;
        }
        EXPECT_EQ(broken, !empty);
        using Taken = testing::RecordingHandler::Taken;
        if (empty) {
            EXPECT_EQ(t.recorder.taken, std::vector<Taken>(3, Taken{62, 23}));
            EXPECT_FALSE(t.job.run.fault);
        } else {
            EXPECT_EQ(t.recorder.taken, std::vector<Taken>(1, Taken{72, 22}));
            ASSERT_TRUE(t.job.run.fault);
            EXPECT_EQ(t.job.run.fault->number, 72);
        }
    }
}

TEST(KeyStep, KeytextIndexRunsFrom1To16384) {
    // The index is masked with 16383 before 1 is added: 16384 becomes 0 and then 1. So 0 can only
    // be a starting value.
    for (auto [before, after] : {std::pair{0, 1}, {1, 2}, {16383, 16384}, {16384, 1}}) {
        TestJob t;
        t.job.state.keytextIndex = i16(before);
        keyStep(t.job);
        EXPECT_EQ(t.job.state.keytextIndex.value(), after) << before;
    }
}

TEST(KeyStep, At94Mod95TheFontstringStepMovesCharacterOne) {
    std::string font = printableCharacters();
    std::reverse(font.begin(), font.end());
    // Each index leaves 94 when divided by 95, so j is taken modulo 95 - 94 = 1 and is 1 whatever
    // keySum holds.
    for (int index : {94, 189, 16244}) {
        for (int keySum : {0, 1, 500, 8191, 16383}) {
            TestJob t;
            JobState& s = t.job.state;
            s.fontString = font;
            s.keytextIndex = i16(index);
            s.keySum = i16(keySum);
            EXPECT_EQ(keyStep(t.job), static_cast<unsigned char>(font[0]))
                << index << " " << keySum;
            EXPECT_EQ(s.fontString, font.substr(1) + font[0]);
        }
    }
}

TEST(KeyStep, FontstringStaysAPermutationAndKeySumIn13Bits) {
    TempDir dir;
    std::string keyBytes;
    // A byte 26 would end the keyfile early, here after 35 bytes, so 0 takes its place.
    for (int i = 0; i < 300; ++i)
        keyBytes += static_cast<char>((i * 37 + 11) % 256 == 26 ? 0 : (i * 37 + 11) % 256);
    TestJob t;
    JobState& s = t.job.state;
    s.keyfileName = dir.write("key.bin", keyBytes);
    reopenKeyfile(t.job);
    s.autokeyAnswer = i16(1);
    s.prngAnswer = i16(1);
    s.plainCheck = i16(94);
    s.keytext = "The quick brown fox jumps";
    // Shorter than the text on purpose: positions are taken modulo this length, so the last five
    // characters are neither read nor rewritten.
    s.keytextLength = i16(20);
    s.fontString = printableCharacters();
    s.keySum = i16(16383);
    // Enough steps for keytextIndex to wrap twice and for the 300 byte keyfile to be reopened over
    // a hundred times.
    for (int i = 0; i < 40000; ++i) {
        const std::optional<unsigned char> moved = keyStep(t.job);
        ASSERT_TRUE(moved.has_value());
        ASSERT_EQ(static_cast<unsigned char>(s.fontString.back()), *moved);
        std::string sorted = s.fontString;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, printableCharacters()) << i;
        ASSERT_GE(s.keySum.value(), 0);
        ASSERT_LE(s.keySum.value(), 8191);
    }
    // Rewritten characters are (keySum mod 95) + 32, which stays within 32 to 126 because keySum
    // is not negative.
    for (char c : s.keytext.substr(0, 20)) EXPECT_TRUE(c >= 32 && c <= 126);
    EXPECT_EQ(s.keytext.substr(20), "jumps");
}

}  // namespace
}  // namespace sorvek
