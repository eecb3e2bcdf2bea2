#include "platform/script/script_backend.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/machine.hpp"

namespace pc {
namespace {

TEST(KeyScript, ItemsBecomeKeys) {
    const auto items = parseKeyScript("a{Enter}\n{Left}{F9}{CtrlLeft}{x7B}{s99}\r{Esc}");
    std::vector<KeyEvent> keys;
    for (const auto& i : items) keys.push_back(i.key);
    const std::vector<KeyEvent> expected = {asciiKey('a'),   asciiKey(13),     extendedKey(75),
                                            extendedKey(67), extendedKey(115), asciiKey('{'),
                                            extendedKey(99), asciiKey(27)};
    EXPECT_EQ(keys, expected);
}

TEST(KeyScript, MalformedItemNamesItAndOffset) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    for (const Case& c : {Case{"ab{Bogus}", "{Bogus} at offset 2"}, Case{"{Enter", "offset 0"},
                          Case{"x{xZZ}", "offset 1"}, Case{"{poll x}", "offset 0"},
                          Case{"{time 25:00:00.00}", "offset 0"}}) {
        try {
            parseKeyScript(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const StartupError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(KeyScript, AMalformedItemIsShownWithoutItsRawBytes) {
    // A NUL in the item used to end the message before the offset, and
    // control bytes went to the terminal as they were.
    struct Case {
        std::string text;
        const char* message;
    };
    for (const Case& c :
         {Case{std::string("{\0\0}", 4), "unknown item {{x00}{x00}} at offset 0"},
          Case{"ab{\x1b[2J\xff}", "unknown item {{x1B}[2J{xFF}} at offset 2"},
          Case{"{" + std::string(50, 'y') + "}",
               "unknown item {yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...} at offset 0"}}) {
        try {
            parseKeyScript(c.text);
            ADD_FAILURE() << c.message;
        } catch (const StartupError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("key script: ") + c.message);
        }
    }
}

TEST(KeyScript, PollsFindKeysOnlyAfterAPollItem) {
    Machine m(ScriptBackend::fromText("a{poll 2}b"));
    EXPECT_FALSE(m.pollKey());              // "a" is not released to polls
    EXPECT_EQ(m.readKey(), asciiKey('a'));  // a blocking read takes it
    EXPECT_FALSE(m.pollKey());              // two polls find nothing ...
    EXPECT_FALSE(m.keyWaiting());
    EXPECT_TRUE(m.keyWaiting());  // ... then "b" is there
    EXPECT_EQ(m.pollKey(), asciiKey('b'));
    EXPECT_FALSE(m.pollKey());
}

// Polls that find nothing, many in a row as a cipher loop makes them, and
// the machine answering them without the back end: no key is missed or
// found early, and a time item is still taken by the poll that reaches it.
TEST(KeyScript, RunsOfQuietPollsMissNothing) {
    Machine m(ScriptBackend::fromText("a{poll 2}b{time 10:00:00.00}c{poll 0}d"));
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(m.pollKey()) << i;
    EXPECT_FALSE(m.keyWaiting());
    EXPECT_EQ(m.readKey(), asciiKey('a'));
    EXPECT_FALSE(m.pollKey());
    EXPECT_FALSE(m.pollKey());
    EXPECT_EQ(m.pollKey(), asciiKey('b'));
    EXPECT_NE(m.now().hour, 10);
    EXPECT_FALSE(m.pollKey());  // reaches the time item
    EXPECT_EQ(m.now().hour, 10);
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(m.pollKey()) << i;
    EXPECT_EQ(m.readKey(), asciiKey('c'));
    EXPECT_EQ(m.pollKey(), asciiKey('d'));
}

TEST(KeyScript, BlockingReadIgnoresPollCount) {
    Machine m(ScriptBackend::fromText("{poll 100}x"));
    EXPECT_EQ(m.readKey(), asciiKey('x'));
}

// The call ends the program as the end of a key script does.
template <typename Call>
void expectScriptEnd(Call call) {
    try {
        call();
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
        EXPECT_EQ(e.message, "key script ended");
    }
}

TEST(KeyScript, PrintedItemsParseToTheSameItems) {
    struct Case {
        const char* script;
        const char* printed;
    };
    for (const Case& c : {
             Case{"ab c~", "ab c~"},
             Case{"{x7B}}", "{x7B}}"},
             Case{"{x0d}{x1B}{x08}{x09}", "{Enter}{Esc}{Backspace}{Tab}"},
             Case{"{x00}{s0}{xff}{x7f}{x0A}\x80", "{x00}{x00}{xFF}{x7F}{x0A}{x80}"},
             Case{"{s71}{s83}{s68}{s116}{s99}{s255}", "{Home}{Del}{F10}{CtrlRight}{s99}{s255}"},
             Case{"{poll 007}x{poll 999999999}", "{poll 7}x{poll 999999999}"},
             Case{"{time 00:00:00.00}{time 23:59:59.99}", "{time 00:00:00.00}{time 23:59:59.99}"},
             Case{"a\r\nb", "ab"},
         }) {
        const auto items = parseKeyScript(c.script);
        const std::string printed = printKeyScript(items);
        EXPECT_EQ(printed, c.printed) << c.script;
        EXPECT_EQ(parseKeyScript(printed), items) << c.script;
    }
}

TEST(KeyScript, AtTheScriptsEndPollsGoOnAndAWaitForAKeyEndsTheProgram) {
    // After the last key, behind a poll item and behind a time item. A run
    // that polls once per character must not be cut short however long it
    // is; a loop that only waits for a key must end.
    constexpr long manyPolls = 1L << 23;
    for (const char* script : {"q", "q{poll 999999999}", "q{time 10:00:00.00}"}) {
        Machine m(ScriptBackend::fromText(script));
        m.readKey();
        for (long i = 0; i < manyPolls; ++i) {
            ASSERT_FALSE(m.pollKey().has_value()) << script;
            ASSERT_FALSE(m.keyWaiting()) << script;
        }
        try {
            m.waitForKey(3);
            ADD_FAILURE() << script << ": a wait for a key that can never come went on";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 3);
            EXPECT_EQ(e.message, "key script ended");
        }
    }
}

TEST(KeyScript, PollsDoNotEndAScriptThatStillHasAKey) {
    // The key is for a blocking read: polls never find it, and never end
    // the program, however many there are.
    Machine m(ScriptBackend::fromText("a"));
    for (long i = 0; i < (1L << 23); ++i) ASSERT_FALSE(m.pollKey());
    EXPECT_EQ(m.readKey(), asciiKey('a'));
}

TEST(KeyScript, EndOfScriptEndsTheProgramWithStatus3) {
    Machine m(ScriptBackend::fromText("q"));
    m.readKey();
    expectScriptEnd([&] { m.readKey(); });
}

TEST(KeyScript, WaitingForAKeyCountsAsAPollAndLeavesTheKey) {
    Machine m(ScriptBackend::fromText("a{poll 2}b"));
    const DateTime start = m.now();
    EXPECT_FALSE(m.waitForKey(5));  // "a" is for blocking reads
    EXPECT_EQ(m.readKey(), asciiKey('a'));
    EXPECT_FALSE(m.waitForKey(5));  // two polls find nothing ...
    EXPECT_FALSE(m.pollKey());
    EXPECT_TRUE(m.waitForKey(5));  // ... then "b" waits, and stays
    EXPECT_TRUE(m.waitForKey(5));
    EXPECT_EQ(m.pollKey(), asciiKey('b'));
    EXPECT_EQ(m.now().second, start.second);  // the clock did not move
    EXPECT_EQ(m.now().hundredths, start.hundredths);
    // With no key left none can come: the program ends as at a blocking read.
    expectScriptEnd([&] { m.waitForKey(5); });
}

TEST(KeyScript, AKeyQueuedByATestIsWaitingAtOnce) {
    Machine m(ScriptBackend::fromText("{poll 0}x"));
    EXPECT_TRUE(m.keyWaiting());
    EXPECT_TRUE(m.waitForKey(1000));
    EXPECT_EQ(m.readKey(), asciiKey('x'));
}

// An end from outside, in a process of its own (a death test): the request
// is only noted when it comes; the next key read, poll or clock wait ends the
// program with 128 + N, and its end raises the signal again.
TEST(EndRequest, TakenAtTheNextWaitForAKeyThenRaisedAgainAtTheEnd) {
    struct Way {
        const char* name;
        void (*call)(Machine&);
    };
    const Way ways[] = {
        {"read", [](Machine& m) { m.readKey(); }},
        {"poll", [](Machine& m) { m.pollKey(); }},
        {"wait for a key", [](Machine& m) { m.waitForKey(10); }},
        {"clock wait", [](Machine& m) { m.waitTicks(1); }},
    };
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " " + std::to_string(sig));
            EXPECT_EXIT(
                {
                    Machine m(ScriptBackend::fromText("abc"));
                    std::raise(sig);
                    try {
                        way.call(m);
                    } catch (const ProgramExit& e) {
                        if (e.status != 128 + sig) std::_Exit(1);
                        m.finish();
                        std::_Exit(2);
                    }
                    std::_Exit(3);
                },
                ::testing::KilledBySignal(sig), "");
        }
    }
}

TEST(EndRequest, ASecondRequestOrNoWaitWithinASecondEndsAtOnce) {
    EXPECT_EXIT(
        {
            Machine m(ScriptBackend::fromText("abc"));
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(1);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            Machine m(ScriptBackend::fromText("abc"));
            std::raise(SIGHUP);
            for (int i = 0; i < 30; ++i) ::usleep(100000);
            std::_Exit(1);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

TEST(VirtualClock, MovesOnlyWhenWaitingOrAtTimeItems) {
    ScriptOptions o;
    o.clockStart = parseClockStart("2024-02-28 23:59:59.90");
    Machine m(ScriptBackend::fromText("a{time 10:00:59.49}b", o));
    EXPECT_EQ(m.now().hundredths, 90);
    m.waitTicks(8);  // about 0.44 s, across midnight into a leap day
    const DateTime t = m.now();
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.hundredths, 33);
    m.readKey();
    m.readKey();
    EXPECT_EQ(m.now().hour, 10);
    EXPECT_EQ(m.now().hundredths, 49);
}

TEST(VirtualClock, BadStartIsAClearError) {
    EXPECT_THROW(parseClockStart("2000-01-01 12:00"), StartupError);
    EXPECT_THROW(parseClockStart("2000-13-01 12:00:00.00"), StartupError);
}

TEST(Snapshot, ShowsModeCursorAndGlyphsWithTrailingBlanksCut) {
    Display d;
    d.put(0, 0, 201, 7);
    d.put(0, 1, 'A', 7);
    d.put(1, 3, 8, 7);
    d.setCursor(4, 9);
    const std::string s = snapshotText(d, 2);
    EXPECT_EQ(s.substr(0, s.find('\n')), "--- screen 0 cursor 5,10 shape 6-7 beeps 2");
    EXPECT_NE(s.find("\n\xE2\x95\x94"
                     "A\n   \xE2\x97\x98\n"),
              std::string::npos);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 26);
}

TEST(Snapshot, TheWindowTitleTheProgramSetEndsTheHeader) {
    Machine m(ScriptBackend::fromText("ab"));
    auto& backend = static_cast<ScriptBackend&>(m.backend());
    m.setTitle("prog: press a key");
    m.readKey();
    m.setTitle("");
    m.readKey();
    const std::string& log = backend.snapshotLog();
    EXPECT_EQ(log.rfind("--- screen 0 cursor 1,1 shape 6-7 beeps 0 title prog: press a key\n", 0),
              0u)
        << log;
    EXPECT_NE(log.find("\n--- screen 0 cursor 1,1 shape 6-7 beeps 0\n"), std::string::npos) << log;
}

TEST(Snapshot, WrittenAtEveryWaitAndClear) {
    Machine m(ScriptBackend::fromText("ab"));
    auto& backend = static_cast<ScriptBackend&>(m.backend());
    m.readKey();
    m.clearScreen(7);
    m.readKey();  // the last key: the exit snapshot will show this screen
    m.finish();
    EXPECT_EQ(backend.snapshots(), 4);
}

TEST(Display, ScrollMovesRowsAndBlanksTheLast) {
    Display d;
    for (int r = 0; r < 25; ++r) d.put(r, 0, static_cast<std::uint8_t>('A' + r), 7);
    d.scrollUp(0, 23, 0x1F);
    EXPECT_EQ(d.cell(0, 0).ch, 'B');
    EXPECT_EQ(d.cell(22, 0).ch, 'X');
    EXPECT_EQ(d.cell(23, 0), (Cell{' ', 0x1F}));
    EXPECT_EQ(d.cell(24, 0).ch, 'Y');  // the row below the region stays
}

TEST(Display, TextOnAPixelScreenOccupiesItsCell) {
    Display d;
    ASSERT_TRUE(d.setMode(1));
    EXPECT_EQ(d.columns(), 40);
    d.setPixel(9, 9, 3);
    d.setPixel(20, 9, 3);
    d.put(1, 1, 'x', 3);  // the cell of pixels 8..15 x 8..15
    EXPECT_EQ(d.pixel(9, 9), 0);
    EXPECT_EQ(d.pixel(20, 9), 3);
    EXPECT_FALSE(d.setMode(4));
    EXPECT_EQ(d.mode(), 1);
}

}  // namespace
}  // namespace pc
