/*
 * Runs the displays on an emulated machine and reads back its text rows, its pixels and the job's
 * fields. prepare() must come first; then a test either hands single made-up pairs to the displays
 * with character() or sends a file through the real loop with runFile(). The key is held fixed, so
 * the output symbol of each input symbol is known beforehand, and so are the points and sums. Keys
 * come from the script given to TestJob, where {poll n} lets n polls pass empty before the next
 * key arrives. Whole screens are compared with stored screen files.
 */
#include "sorvek/engine/displays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/transform.hpp"
#include "sorvek/job/job_test.hpp"
#include "testkit/screen_matchers.hpp"

namespace sorvek {
namespace {

using ::testing::Conditional;
using ::testing::Not;
using testing::TestJob;
using testkit::HasRowsOfScreenFile;
using testkit::IsScreenFile;
using testkit::RowIs;
using testkit::RowsAre;
using testkit::TempDir;
using testkit::TextAt;

// With no key source switched on every symbol x becomes (50 - x) mod 95.
constexpr int fixedKey = 1000;
// With the key fixed, each time-key point of a panel lies in this one row, and the sweep's points
// lie 96 rows below it.
constexpr int keyBand = fixedKey % 95;  // 50: the y of the time-key points

// The loop's own rule with the fixed key: 7 becomes 43, and 60 wraps round to 85. Applied twice it
// gives x back.
int reflect(int x) { return (fixedKey + 95 - x) % 95; }

// Level 1 gives one key step for each symbol, and with no key source a step leaves keySum at 1000.
// For a plot the active screen, screenMode and plotWidth are set together, as clearDisplay() does
// it: without screenMode recordPair() adds nothing, and without plotWidth the sweep has no width
// to divide by.
void prepare(TestJob& t, int mode, bool graphics) {
    JobState& s = t.job.state;
    s.encryptMode = i16(1);
    s.securityLevel = i16(1);
    s.keySum = i16(fixedKey);
    s.currentBank = i16(1);
    s.displayMode = i16(mode);
    if (graphics) {
        t.services.screens.selectScreen(i16(1));
        s.screenMode = i16(1);
        s.plotWidth = i16(320);
    }
}

// Encrypts `plaintext` from a file with the display as prepared.
void runFile(TestJob& t, const TempDir& dir, const std::string& plaintext) {
    // The files are opened here, under the numbers 1 for input and 3 for output, because the loop
    // is entered directly, without the dialogue and the start of a run.
    JobState& s = t.job.state;
    s.inFileName = dir.write("in.txt", plaintext);
    s.outFileName = dir.file("out.txt");
    t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
    t.services.files.openFile(i16(3), s.outFileName, FileMode::forOutput);
    runCipherLoop(t.job);
    t.services.files.closeAllFiles();
}

// One plaintext character handed to the displays as the loop does it.
void character(TestJob& t, int x, int y, const Bytes& key = "") {
    // The pair is recorded before showCharacter(), so a coefficient shown for this character
    // includes it. Only plainCount is advanced, not plainTotal, so the count on the screen comes
    // from the single.
    JobState& s = t.job.state;
    s.inIndex = i16(x);
    s.outIndex = i16(y);
    recordPair(t.job);
    s.plainCount += 1;
    s.polledKey = key;
    showCharacter(t.job);
}

int pixelsSet(const TestJob& t) {
    // Printed text does not count as pixels; the tests that expect an exact number of points
    // beside labels or a count rely on this.
    const pc::Display& d = t.machine.display();
    int n = 0;
    for (int y = 0; y < d.geometry().pixelHeight; ++y)
        for (int x = 0; x < d.geometry().pixelWidth; ++x) n += d.pixel(x, y) != 0;
    return n;
}

// Text from a 1-based column of a row to its last non-blank.
std::string textFrom(const TestJob& t, int row, int column) {
    const std::string r = t.row(row);
    // The length is checked first because substr() throws when its start lies past the end of the
    // string.
    return r.size() < std::size_t(column) ? "" : r.substr(column - 1);
}

// The file of the screen right after the labels of a mode were drawn on a
// cleared screen.
std::string labelScreen(int mode, bool continuous = false) {
    // Only the out-in plot has a second file, since its labels alone depend on continuousCorr.
    return "sorvek/engine/screens/labels-mode-" + std::to_string(mode) +
           (mode == display::outIn && continuous ? "-continuous" : "") + ".txt";
}

// Something on the screen that a clearing takes away.
void mark(TestJob& t) {
    // The cell and the point lie where neither the labels nor the character handed over in these
    // tests would overwrite them, so they vanish by a clearing alone. `marked` looks for the text,
    // and pixelsSet() finds the point.
    t.services.console.setCursor(i16(10), i16(30));
    t.services.console.printText("#");
    t.services.screens.setPoint(200, 60);
}
const auto marked = TextAt(10, 30, "#");

TEST(DisplayKeys, EachKeyClearsSwitchesOrTogglesByMode) {
    struct Case {
        int mode;
        Bytes key;
        int modeAfter;
        bool cleared;
        bool toggled = false;
    };
    // The length is given because the key starts with a zero byte, where a plain C string would
    // end.
    const Bytes extended("\0H", 2);
    // clang-format off
    const Case cases[] = {
        // C outside the out-in plot is an ordinary key.
        {display::plaintext, "C", display::plaintext, true},
        {display::blank, "c", display::blank, true},
        {display::strings, "C", display::strings, true}, {display::key, "c", display::key, true},
        {display::outIn, "C", display::outIn, false, true},
        {display::outIn, "c", display::outIn, false, true},
        // Unlisted keys clear like space, except on the out-in plot.
        {display::plaintext, "=", display::plaintext, true},
        {display::blank, "x", display::blank, true},
        {display::strings, "\r", display::strings, true},
        {display::key, extended, display::key, true},
        {display::outIn, "=", display::outIn, false}, {display::outIn, "x", display::outIn, false},
        {display::outIn, "\r", display::outIn, false},
        {display::outIn, extended, display::outIn, false},
        {display::plaintext, " ", display::plaintext, true},
        {display::strings, " ", display::strings, true},
        {display::outIn, " ", display::outIn, true}, {display::key, " ", display::key, true},
        // Both cases of every command letter.
        {display::strings, "P", display::plaintext, true},
        {display::strings, "p", display::plaintext, true},
        {display::plaintext, "B", display::blank, true},
        {display::plaintext, "b", display::blank, true},
        {display::plaintext, "S", display::strings, true},
        {display::key, "s", display::strings, true},
        {display::key, "O", display::outIn, true}, {display::timeKey, "o", display::outIn, true},
        {display::outIn, "K", display::key, true}, {display::outIn, "k", display::key, true},
        {display::outIn, "T", display::timeKey, true}, {display::key, "t", display::timeKey, true},
        {display::outIn, "\x1b", display::outIn, false},
        {display::plaintext, "\x1b", display::plaintext, false},

    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + " key " + c.key;
        TestJob t;
        // Plots start on the graphics screen and the other displays on the text screen, so keys
        // such as O from the plaintext display would also have to switch screens.
        prepare(t, c.mode, displayKind(c.mode).pixelScreen);
        drawDisplayLabels(t.job);
        mark(t);
        character(t, 5, 45, c.key);
        const JobState& s = t.job.state;
        EXPECT_EQ(s.displayMode.value(), c.modeAfter) << what;
        EXPECT_EQ(s.continuousCorr.value(), c.toggled ? 1 : 0) << what;
        EXPECT_THAT(t.screen(), Conditional(c.cleared, Not(marked), marked)) << what;
        // After a clearing the labels must be those of the new mode, and no pixel may be left:
        // neither the mark's nor that of the character that brought the key, since the key is
        // handled after the drawing.
        if (c.cleared) {
            EXPECT_THAT(t.screen(), HasRowsOfScreenFile(labelScreen(c.modeAfter))) << what;
            EXPECT_EQ(pixelsSet(t), 0) << what;
        }
    }
}

TEST(DisplayKeys, TheCharacterThatBroughtAKeyIsNotEchoed) {
    TempDir dir;
    // The first poll passes empty, so Esc comes with b. That character was read and counted, which
    // makes 2, but only a is echoed, and c is not reached.
    TestJob t("{poll 1}{Esc}");
    prepare(t, display::plaintext, false);
    runFile(t, dir, "abc");
    EXPECT_THAT(t.screen(), RowsAre(std::vector<std::string>{"a"}));
    EXPECT_EQ(t.job.state.plainCount, 2);
}

TEST(DisplayKeys, COnThePlotRewritesOnlyTheFifthLabelLine) {
    TestJob t;
    prepare(t, display::outIn, true);
    drawPlotFrame(t.job);
    drawDisplayLabels(t.job);
    character(t, 5, 45);
    const int plotted = pixelsSet(t);
    // The pairs (5,45) and (6,44) lie on a falling line, so the key shows a coefficient of -1 and
    // turns the continuous mode on.
    character(t, 6, 44, "C");
    EXPECT_EQ(t.job.state.continuousCorr.value(), 1);
    // The key also brought the coefficient of the two pairs.
    EXPECT_THAT(t.screen(), IsScreenFile("sorvek/engine/screens/out-in-after-c.txt"));
    // One point more than before: the toggle cleared nothing, and the frame and the first point
    // are still there.
    EXPECT_EQ(pixelsSet(t), plotted + 1);
    character(t, 7, 43, "c");
    EXPECT_EQ(t.job.state.continuousCorr.value(), 0);
    EXPECT_THAT(t.screen(), RowIs(19, "ENTER updates correlation"));
    EXPECT_EQ(pixelsSet(t), plotted + 2);
}

TEST(DisplayCorrelation, ComputedOnlyWhenAKeyWasPolledContinuousOrTheFileEnds) {
    enum Input { keyboard, fileGoingOn, fileAtEnd };
    // The pairs in pairsBefore go straight to recordPair(), which shows nothing, so any
    // coefficient found afterwards comes from the one character handed over with the key.
    struct Case {
        int pairsBefore;
        Bytes key;
        int continuous;
        Input input;
        bool computed;
    };
    // clang-format off
    const Case cases[] = {
        {2, "", 0, keyboard, false},   {2, "", 0, fileGoingOn, false},
        {2, "", 0, fileAtEnd, true},   {2, "\r", 0, keyboard, true},
        {2, "a", 0, fileGoingOn, true}, {2, " ", 0, keyboard, true},
        {2, "\x1b", 0, keyboard, true}, {2, "", 1, keyboard, true},
        {2, "C", 0, keyboard, true},
        // A single pair has no coefficient.
        {0, "a", 1, fileAtEnd, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDir dir;
        TestJob t;
        prepare(t, display::outIn, true);
        JobState& s = t.job.state;
        s.continuousCorr = i16(c.continuous);
        // An empty file is at its end as soon as it is opened, while "more" leaves characters to
        // read. With the keyboard inFileName stays empty, and no file is asked for its end.
        if (c.input != keyboard) {
            s.inFileName = dir.write("in.txt", c.input == fileAtEnd ? "" : "more");
            t.services.files.openFile(i16(1), s.inFileName, FileMode::forInput);
        }
        // The first two pairs alone would give -1, all three give -.5. The text -.5 thus also
        // proves that the character's own pair was in the sums.
        const int pairs[][2] = {{1, 3}, {2, 1}, {3, 2}};
        for (int i = 0; i < c.pairsBefore; ++i) {
            s.inIndex = i16(pairs[i][0]);
            s.outIndex = i16(pairs[i][1]);
            recordPair(t.job);
        }
        drawDisplayLabels(t.job);
        character(t, pairs[c.pairsBefore][0], pairs[c.pairsBefore][1], c.key);
        t.services.files.closeAllFiles();
        const std::string what = "key '" + c.key + "' continuous " + std::to_string(c.continuous) +
                                 " input " + std::to_string(c.input);
        // Clearing the screen does not reset corrDenominator, so it still tells that the
        // coefficient was computed when Space has wiped the text.
        EXPECT_EQ(s.corrDenominator != 0, c.computed) << what;
        // Space clears the screen after the coefficient, so nothing is left.
        if (c.key != " ") {
            const bool shown = c.computed;
            EXPECT_THAT(t.screen(), TextAt(15, 22, shown ? "-.5" : "")) << what;
            EXPECT_THAT(t.screen(), RowIs(17, shown ? "Data pairs:  3" : "Data pairs:")) << what;
        }
    }
}

TEST(DisplayCorrelation, KnownDataSetsGiveTheirCoefficient) {
    // The sets hold a scattered rise, a fall, two pairs on a line, which give exactly 1, and a
    // repeated pair that must count twice.
    const std::vector<std::vector<std::pair<int, int>>> sets = {
        {{0, 1}, {1, 3}, {2, 2}, {3, 5}},
        {{10, 90}, {20, 70}, {30, 75}, {40, 20}, {90, 0}},
        {{0, 0}, {94, 94}},
        {{3, 9}, {3, 9}, {5, 1}, {80, 80}, {81, 2}, {7, 60}},
    };
    for (const auto& pairs : sets) {
        TestJob t;
        prepare(t, display::outIn, true);
        // In the continuous mode each character from the second on shows the coefficient without a
        // key, so after the loop the screen has that of the whole set.
        t.job.state.continuousCorr = i16(1);
        drawDisplayLabels(t.job);
        for (const auto& [x, y] : pairs) character(t, x, y);
        // Deviations from the means, in doubles.
        double mx = 0, my = 0;
        for (const auto& [x, y] : pairs) mx += x, my += y;
        mx /= pairs.size();
        my /= pairs.size();
        double sxy = 0, sxx = 0, syy = 0;
        for (const auto& [x, y] : pairs) {
            sxy += (x - mx) * (y - my);
            sxx += (x - mx) * (x - mx);
            syy += (y - my) * (y - my);
        }
        // For the first set sxy is 5.5, sxx 5 and syy 8.75, which makes about .8315. The display
        // gets there another way, from the raw sums.
        const double r = sxy / std::sqrt(sxx * syy);
        const std::string shown = textFrom(t, 15, 22);
        ASSERT_FALSE(shown.empty()) << ::testing::PrintToString(t.screen());
        // The screen shows seven digits, so the difference can only be held to about the last of
        // them.
        EXPECT_NEAR(std::stod(shown), r, 1e-6) << ::testing::PrintToString(t.screen());
        EXPECT_THAT(t.screen(), RowIs(17, "Data pairs:  " + std::to_string(pairs.size())));
    }
}

TEST(DisplayCorrelation, AShortCoefficientWipesTheLongerOneBefore) {
    TestJob t;
    prepare(t, display::outIn, true);
    t.job.state.continuousCorr = i16(1);
    drawDisplayLabels(t.job);
    // After three pairs the spreads are 6 and 14 and the numerator is 21 - 12 = 9, so 9 / sqrt(84)
    // is shown, with all seven digits.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {2, 3}}) character(t, x, y);
    EXPECT_THAT(t.screen(), RowIs(15, "Correlation coeff. =  .9819805"));
    // Now n * sumXY and sumX * sumY are both 28, so the coefficient is exactly 0 and its text far
    // shorter; RowIs() would find any digit left over from before.
    character(t, 4, 0);  // uncorrelated now
    EXPECT_THAT(t.screen(), RowIs(15, "Correlation coeff. =  0"));
}

TEST(DisplayCorrelation, ThroughTheLoop) {
    struct Case {
        std::string plaintext;
        int continuous;
        std::string shown;  // coefficient text at row 15, column 22
        std::string pairs;  // row 17
    };
    // With the fixed key "!#%'" gives x = 1, 3, 5, 7 and y = 49, 47, 45, 43, a falling line. Both
    // values of continuousCorr must show -1, because the end of the file is enough to bring it.
    const Case cases[] = {
        // The last character of a file always shows the coefficient.
        {"!#%'", 0, "-1", "Data pairs:  4"},
        {"!#%'", 1, "-1", "Data pairs:  4"},
        // All x equal: a zero denominator, nothing shown.
        {"      ", 1, "", "Data pairs:"},
        {"a", 1, "", "Data pairs:"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestJob t;
        prepare(t, display::outIn, true);
        t.job.state.continuousCorr = i16(c.continuous);
        runFile(t, dir, c.plaintext);
        EXPECT_THAT(t.screen(), TextAt(15, 22, c.shown)) << c.plaintext;
        EXPECT_THAT(t.screen(), RowIs(17, c.pairs)) << c.plaintext;
        // The count on row 21 does not depend on the coefficient, so it must be there in the cases
        // that show none as well.
        EXPECT_THAT(t.screen(),
                    RowIs(21, "Plaintext characters:  " + std::to_string(c.plaintext.size())))
            << c.plaintext;
    }
}

TEST(DisplayCorrelation, SumsAreKeptAtSinglePrecision) {
    TestJob t;
    // The blank display draws nothing, but graphics must be on, or recordPair() would leave the
    // sums alone.
    prepare(t, display::blank, true);
    JobState& s = t.job.state;
    s.sumXX = 16777216.0f;  // 2^24: adding 1 is lost at single precision
    s.inIndex = i16(1);
    s.outIndex = i16(1);
    recordPair(t.job);
    EXPECT_EQ(s.sumXX, 16777216.0f);
    EXPECT_EQ(s.sumX, 1.0f);
    EXPECT_EQ(s.pairCount, 1.0f);
}

// A single counts exactly up to 2^24; the displays show it so up to there,
// and the whole count past it, covering the single's longer last text.
TEST(DisplayCounts, PastTwoToTheTwentyFourTheWholeCount) {
    struct Case {
        Single single;
        std::uint64_t total;
        const char* shown;
    };
    // The total decides and not the single: the last three cases have the same single, and the
    // text changes at 16777217.
    const Case cases[] = {
        {1234, 1234, " 1234 "},
        {16777215, 16777215, " 1.677722E+7 "},
        {16777216, 16777216, " 1.677722E+7 "},
        {16777216, 16777217, " 16777217    "},
        {16777216, 123456789012, " 123456789012 "},
    };
    for (const Case& c : cases) EXPECT_EQ(displayCountText(c.single, c.total), c.shown) << c.total;
}

// The count of a run that passes 2^24 characters, the loop's own way and
// the checked way alike: the single's last text covered by the whole count,
// and every other cell and pixel the same both ways.
TEST(DisplayCounts, ARunPastTwoToTheTwentyFourShowsTheWholeCount) {
    for (const int mode : {display::strings, display::outIn, display::key}) {
        for (const bool keyed : {false, true}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (keyed ? " with keys" : ""));
            std::string seen[2];
            for (const bool checked : {false, true}) {
                TempDir dir;
                // Five keys for six characters: the last one comes without a key, as the count is
                // not printed when a key was polled. The letter a picks no display; it clears the
                // strings and the key plot, and on the out-in plot it brings the coefficient.
                TestJob t(keyed ? "{poll 0}a{poll 0}a{poll 0}a{poll 0}a{poll 0}a" : "");
                prepare(t, mode, displayKind(mode).pixelScreen);
                JobState& s = t.job.state;
                s.keytext = "key material";
                s.fontString = testkit::printableCharacters();
                // The run starts three below 2^24 and ends three above it, so the single's text
                // and then the whole count are printed in the same place.
                s.plainCount = 16777213;
                s.plainTotal = 16777213;
                // checkedWaysOnly is shared by the whole program, so it is set just for the run
                // and put back before anything else can depend on it.
                checkedWaysOnly = checked;
                runFile(t, dir, "abcdef");
                checkedWaysOnly = false;
                EXPECT_THAT(t.screen(), RowIs(21, "Plaintext characters:  16777219"));
                const pc::Display& d = t.machine.display();
                // Text, cursor and, on a graphics screen, each pixel go into one string, so a
                // single comparison covers all that the two ways could do differently.
                seen[checked] = ::testing::PrintToString(t.screen()) + " cursor " +
                                std::to_string(d.cursorRow()) + "," +
                                std::to_string(d.cursorColumn());
                if (d.graphics())
                    for (int y = 0; y < d.geometry().pixelHeight; ++y)
                        for (int x = 0; x < d.geometry().pixelWidth; ++x)
                            seen[checked] += static_cast<char>('0' + d.pixel(x, y));
            }
            EXPECT_EQ(seen[0], seen[1]);
        }
    }
}

// A run of more than 2^24 characters with the out-in plot: the pairs and the
// characters counted whole, and a coefficient that is Pearson's r of the
// pairs (the single sums of so many pairs would leave [-1, 1]).
TEST(DisplayCorrelation, PastTwoToTheTwentyFourPairsFromTheWholeSums) {
    const std::size_t length = (std::size_t(1) << 24) + 1000003;
    std::string plaintext(length, ' ');
    // Codes 33 to 122 (x 1 to 90) over and over, by a step that leaves the
    // pairs loosely correlated.
    for (std::size_t i = 0; i < length; ++i)
        plaintext[i] = static_cast<char>(33 + (i * 37 + i / 97) % 90);
    TempDir dir;
    TestJob t;
    prepare(t, 3, true);
    runFile(t, dir, plaintext);
    // The sums are whole numbers of at most about 1.6e11, far below 2^53, so the doubles hold them
    // exactly and rounding enters only in the formula below.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const char c : plaintext) {
        // For x from 1 to 50 y falls from 49 to 0, then it jumps to 94 and falls to 55 for x up to
        // 90. The points are on no single line, so the expected r is not simply 1 or -1.
        const double x = c - 32, y = reflect(c - 32);
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double n = double(length);
    const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    const std::string shown = textFrom(t, 15, 22);
    ASSERT_FALSE(shown.empty()) << ::testing::PrintToString(t.screen());
    const double coefficient = std::stod(shown);
    EXPECT_GE(coefficient, -1);
    EXPECT_LE(coefficient, 1);
    EXPECT_NEAR(coefficient, r, 1e-6) << ::testing::PrintToString(t.screen());
    // The length is 17777219, which a single standing at 2^24 could not show; both rows must have
    // it in full.
    const std::string count = std::to_string(length);
    EXPECT_THAT(t.screen(), RowIs(17, "Data pairs:  " + count));
    EXPECT_THAT(t.screen(), RowIs(21, "Plaintext characters:  " + count));
    EXPECT_EQ(t.job.state.pairCount, 16777216.0f);  // the single stands still
}

TEST(DisplayOutIn, SpaceRestartsThePlotWithoutFrameWhileStatisticsContinue) {
    TempDir dir;
    // Space comes with the second character, whose point is drawn first and then cleared along
    // with the first one and the frame. The sums are not reset: 1 + 3 + 5 + 7 = 16.
    TestJob t("{poll 1} ");
    prepare(t, display::outIn, true);
    drawPlotFrame(t.job);
    runFile(t, dir, "!#%'");  // x = 1, 3, 5, 7
    const JobState& s = t.job.state;
    EXPECT_EQ(s.pairCount, 4);
    EXPECT_EQ(s.sumX, 16);
    EXPECT_EQ(s.sumXX, 1 + 9 + 25 + 49);
    const pc::Display& d = t.machine.display();
    // Only the points of the last two characters are left.
    EXPECT_EQ(pixelsSet(t), 2);
    // A point lies one right and one down of its symbols, so x = 5 with y = 45 is at (6, 46).
    EXPECT_NE(d.pixel(1 + 5, 1 + reflect(5)), 0);
    EXPECT_NE(d.pixel(1 + 7, 1 + reflect(7)), 0);
    EXPECT_THAT(t.screen(), RowIs(17, "Data pairs:  4"));
}

TEST(DisplaySwitch, FromTheTextScreenToAPlotStartsScreenOneAndTheStatistics) {
    struct Case {
        std::string keys;
        int modeAfter;
    };
    const Case cases[] = {
        {"{poll 1}o", display::outIn},
        {"{poll 1}K", display::key},
        {"{poll 1}t", display::timeKey},
        // The statistics go on in every mode once started.
        {"{poll 1}O{poll 0}p", display::plaintext},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestJob t(c.keys);
        // On the text screen screenMode is 0, so the first two characters are not recorded: the
        // key of the second is handled after its recordPair(). The statistics start with the
        // third.
        prepare(t, display::plaintext, false);
        runFile(t, dir, "!#%'+");  // x = 1, 3, 5, 7, 11
        const JobState& s = t.job.state;
        EXPECT_EQ(s.displayMode.value(), c.modeAfter) << c.keys;
        // In the last case the p brings back the plaintext display, yet screen 1 stays active, as
        // clearDisplay() does not return to the text screen.
        EXPECT_EQ(t.services.screens.active(), 1) << c.keys;
        EXPECT_EQ(s.screenMode.value(), 1) << c.keys;
        EXPECT_EQ(s.plotWidth.value(), 320) << c.keys;
        EXPECT_EQ(t.machine.display().columns(), 40) << c.keys;
        // The character that brought the key is not counted yet.
        EXPECT_EQ(s.pairCount, 3) << c.keys;
        EXPECT_EQ(s.sumX, 5 + 7 + 11) << c.keys;
        EXPECT_EQ(s.sumY, reflect(5) + reflect(7) + reflect(11)) << c.keys;
    }
}

TEST(DisplayKey, SetsTheThreePointsOfTheKeyValue) {
    // The values take in both ends of keySum's range after a step. 8191 gives (21, 86), (236, 63)
    // and (314, 127), the last columns of the second and third plots; 127 reaches these columns
    // too, but in rows 0 and 1.
    for (int k : {0, 5000, 8191, 127}) {
        TestJob t;
        prepare(t, display::key, true);
        t.job.state.keySum = i16(k);
        t.job.state.plainCount = 6;
        character(t, 0, 0);
        const pc::Display& d = t.machine.display();
        EXPECT_NE(d.pixel(k % 95, k / 95), 0) << k;
        EXPECT_NE(d.pixel((k & 127) + 109, k / 128), 0) << k;
        EXPECT_NE(d.pixel((k & 63) + 251, k / 64), 0) << k;
        EXPECT_EQ(pixelsSet(t), 3) << k;
        // No labels were drawn, so row 21 holds just the number: 22 blanks, the blank of its sign,
        // and 6 + 1 = 7.
        EXPECT_THAT(t.screen(), RowIs(21, std::string(23, ' ') + "7")) << k;
    }
}

TEST(DisplayStrings, ReprintsKeytextAndFontstringWithTheCounter) {
    TestJob t;
    prepare(t, display::strings, false);
    JobState& s = t.job.state;
    s.keytext = "key material";
    s.fontString = testkit::printableCharacters();
    drawDisplayLabels(t.job);
    character(t, 0, 0);
    // The new keytext is as long as the old one and is printed over it without a clearing; the
    // labels must survive that.
    s.keytext = "KEY MATERIAL";
    s.plainCount = 41;
    character(t, 0, 0);
    EXPECT_THAT(t.screen(), IsScreenFile("sorvek/engine/screens/strings-display.txt"));
}

TEST(DisplayTimeKey, SetsFivePointsFromTheCounters) {
    TestJob t;
    prepare(t, display::timeKey, true);
    JobState& s = t.job.state;
    // The first and third counters stand at their last value and must wrap to 0, while the others
    // go from 10 to 11 and from 5 to 6. Each panel's left edge is then added to the column.
    s.tkCounter95 = i16(94);
    s.tkCounter81 = i16(10);
    s.tkCounter69 = i16(68);
    s.tkCounter59 = i16(5);
    s.sweepX = i16(5);
    character(t, 0, 0);
    const pc::Display& d = t.machine.display();
    EXPECT_NE(d.pixel(0, keyBand), 0);
    EXPECT_NE(d.pixel(11 + 99, keyBand), 0);
    EXPECT_NE(d.pixel(0 + 184, keyBand), 0);
    EXPECT_NE(d.pixel(6 + 257, keyBand), 0);
    EXPECT_NE(d.pixel(6, keyBand + 96), 0);
    EXPECT_EQ(pixelsSet(t), 5);
    EXPECT_THAT(t.screen(), RowsAre({}));  // no labels and no counter in this mode
}

TEST(DisplayTimeKey, KeysTrimAndRestoreTheLongSweep) {
    struct Case {
        int sweepX, sweepCount, sweepTrim;  // before the character
        int trimAfter;
        bool cleared;
    };
    // The character moves the sweep before its key is handled, so 99 is 100 when the trim is
    // taken: 320 - 100 = 220. In the second case the trim must outlive the clearing.
    const Case cases[] = {
        // The point goes to 100: the sweep becomes 100 wide, no sweep done yet.
        {99, 0, 0, 220, false},
        {99, 2, 0, 220, true},
        // The point wraps to 0: the full width stays; a sweep was completed.
        {319, 0, 0, 0, true},
        // A trimmed sweep goes back to the full width and is cleared.
        {50, 0, 220, 0, true},
        {10, 0, 300, 0, true},
    };
    for (const Case& c : cases) {
        TestJob t;
        prepare(t, display::timeKey, true);
        JobState& s = t.job.state;
        s.sweepX = i16(c.sweepX);
        s.sweepCount = i16(c.sweepCount);
        s.sweepTrim = i16(c.sweepTrim);
        s.tkCounter95 = i16(7);
        mark(t);
        character(t, 0, 0, "x");
        EXPECT_EQ(s.sweepTrim.value(), c.trimAfter) << c.sweepX;
        EXPECT_THAT(t.screen(), Conditional(c.cleared, Not(marked), marked)) << c.sweepX;
        // The counter goes from 7 to 8 with the character, and a clearing afterwards takes it to
        // 0, so its value tells the two paths apart.
        EXPECT_EQ(s.tkCounter95.value(), c.cleared ? 0 : 8) << c.sweepX;
        if (c.cleared) {
            EXPECT_EQ(s.sweepX.value(), 0) << c.sweepX;
            EXPECT_EQ(s.sweepCount.value(), 0) << c.sweepX;
            EXPECT_EQ(pixelsSet(t), 0) << c.sweepX;
        }
    }
}

TEST(DisplayTimeKey, TrimmedSweepRepeatsEveryHundredCharactersThroughTheLoop) {
    TempDir dir;
    // A key with the 100th character, another with the 250th.
    TestJob t("{poll 99}x{poll 149}=");
    prepare(t, display::timeKey, true);
    runFile(t, dir, std::string(300, 'a'));
    const JobState& s = t.job.state;
    // After the second key: full width again, cleared, 50 characters drawn.
    EXPECT_EQ(s.sweepTrim.value(), 0);
    EXPECT_EQ(s.sweepX.value(), 50);
    EXPECT_EQ(s.sweepCount.value(), 0);
    const pc::Display& d = t.machine.display();
    // sweepX is advanced before the point is set, so after a clearing the first point goes to
    // column 1, and column 0 stays empty until the sweep wraps.
    for (int x = 0; x < 320; ++x) EXPECT_EQ(d.pixel(x, keyBand + 96) != 0, x >= 1 && x <= 50) << x;

    // Up to the second key the sweep was 100 wide.
    TestJob u("{poll 99}x");
    prepare(u, display::timeKey, true);
    runFile(u, dir, std::string(250, 'a'));
    EXPECT_EQ(u.job.state.sweepTrim.value(), 220);
    // Character 101 makes sweepX 101, which counts one sweep and leaves 1; character 200 makes it
    // 100, which counts the second and leaves 0; character 250 then stands at 50.
    EXPECT_EQ(u.job.state.sweepX.value(), 50);
    // The point at 100 counts as the end of a sweep with the next character.
    EXPECT_EQ(u.job.state.sweepCount.value(), 2);
    const pc::Display& e = u.machine.display();
    // Column 100 was set by the character that brought the key, and column 0 by the wrap at
    // character 200. Nothing lies beyond the trimmed width.
    for (int x = 0; x < 320; ++x) EXPECT_EQ(e.pixel(x, keyBand + 96) != 0, x <= 100) << x;
}

TEST(DisplayTimeKey, SweepCountStopsAtItsTopInsteadOfOverflowing) {
    TestJob t;
    prepare(t, display::timeKey, true);
    JobState& s = t.job.state;
    s.sweepTrim = i16(319);  // one pixel wide: a sweep with every character
    s.sweepCount = i16(32766);
    // The first character takes the count to 32767, and the next two must leave it there. Each
    // goes through 1 % 1 = 0, so sweepX ends at 0.
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(character(t, 0, 0));
    EXPECT_EQ(s.sweepCount.value(), 32767);
    EXPECT_EQ(s.sweepX.value(), 0);
}

TEST(DisplayFrame, DottedSquareWithGapsAtRemainderFour) {
    TestJob t;
    prepare(t, display::outIn, true);
    drawPlotFrame(t.job);
    const pc::Display& d = t.machine.display();
    // The whole screen is checked, so a point outside the frame fails as much as a missing one in
    // it.
    int set = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool side = (x == 0 || x == 96) && y <= 96 && y % 5 != 4;
            const bool top = (y == 0 || y == 96) && x <= 96 && x % 5 != 4;
            EXPECT_EQ(d.pixel(x, y) != 0, side || top) << x << "," << y;
            set += d.pixel(x, y) != 0;
        }
    }
    // Of the 97 places of a side the 19 with remainder 4 are left out, which leaves 78; each of
    // the four corners belongs to two sides and is counted once.
    EXPECT_EQ(set, 4 * 78 - 4);
}

TEST(DisplayLabels, EveryModeOnAClearedScreen) {
    for (int mode = 0; mode < display::count; ++mode) {
        for (int continuous = 0; continuous <= 1; ++continuous) {
            TestJob t;
            prepare(t, mode, displayKind(mode).pixelScreen);
            t.job.state.continuousCorr = i16(continuous);
            // Cleared first, as in a run, so that nothing but the labels can be on the screen; for
            // the modes without labels the stored screen shows what an untouched one looks like.
            clearDisplay(t.job);
            drawDisplayLabels(t.job);
            EXPECT_THAT(t.screen(), IsScreenFile(labelScreen(mode, continuous != 0))) << mode;
            // The second line number is set before its labels are decided on, so it must be 15
            // also in modes that print nothing.
            EXPECT_EQ(t.job.state.currentLine.value(), 15) << mode;
        }
    }
}

}  // namespace
}  // namespace sorvek
