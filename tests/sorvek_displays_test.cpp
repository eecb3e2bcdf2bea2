// The built sorvek encrypting a file with the out-in plot on screen 1.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using testkit::Screen;
using testkit::Shows;

struct Image {
    int width = 0, height = 0;
    std::string rgb;
    std::array<unsigned char, 3> at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>((y * width + x) * 3);
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

Image readImage(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    Image image;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    image.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(image.rgb.size(), std::size_t(image.width * image.height * 3));
    return image;
}

TEST(SorvekDisplays, OutInPlotShowsFramePointsAndTheFinalCoefficient) {
    const std::string dir = testkit::makeTempDir();
    const std::string plaintext = "!#%'+-/13579;=?";  // bank 1 only: one symbol each
    testkit::writeFile(dir + "/plain.txt", plaintext);
    testkit::RunOptions options;
    options.directory = dir;
    // E, the files, the default options, display O with the coefficient on
    // demand on screen 1, passwords, no fontstring; after the run a key, the
    // report, no overwrite and no rerun.
    testkit::SorvekAnswers answers;
    answers.mode = "E";
    answers.withDisplay('O');
    answers.afterRun = "{Enter}";
    options.keys = answers.script();
    const auto run = testkit::runProcess(SORVEK_PROGRAM, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string ciphertext = testkit::readFile(dir + "/cipher.txt");
    ASSERT_EQ(ciphertext.size(), plaintext.size());

    // The screen the run leaves while it waits for the key.
    const std::vector<Screen> shots = testkit::snapshots(run.screens);
    std::size_t n = 0;
    while (n < shots.size() && !Shows("Data pairs:").Matches(shots[n])) ++n;
    ASSERT_LT(n, shots.size()) << run.screens;
    const Screen& shot = shots[n];
    EXPECT_EQ(shot.header().rfind("--- screen 1 ", 0), 0u) << shot;

    // Pearson's r of (plaintext residue, ciphertext symbol), shown once the file ended.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const double count = double(plaintext.size());
    for (std::size_t i = 0; i < plaintext.size(); ++i) {
        const double x = plaintext[i] - 32, y = ciphertext[i] - 32;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double r =
        (count * sxy - sx * sy) / std::sqrt((count * sxx - sx * sx) * (count * syy - sy * sy));
    const std::string label = "\nCorrelation coeff. = ";
    const std::string text = shot.text();
    const std::size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos) << shot;
    const std::string shown =
        text.substr(at + label.size(), text.find('\n', at + 1) - at - label.size());
    EXPECT_NEAR(std::stod(shown), r, 1e-6) << shot;
    EXPECT_THAT(shot, Shows("\nData pairs:  15\n"));
    EXPECT_THAT(shot, Shows("\nPlaintext characters:  15\n"));

    const Image image =
        readImage(testkit::readFile(run.directory + "/.screens." + std::to_string(n + 1) + ".ppm"));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    const auto background = image.at(300, 100);
    auto set = [&](int x, int y) { return image.at(x, y) != background; };
    // The dotted frame: gaps where the coordinate leaves 4 when divided by 5.
    for (int v = 0; v <= 96; ++v) {
        const bool dot = v % 5 != 4;
        EXPECT_EQ(set(v, 0), dot) << v;
        EXPECT_EQ(set(0, v), dot) << v;
        EXPECT_EQ(set(v, 96), dot) << v;
        EXPECT_EQ(set(96, v), dot) << v;
    }
    // One point per character at (1 + x, 1 + y), and nothing else inside.
    std::vector<bool> expected(95 * 95, false);
    for (std::size_t i = 0; i < plaintext.size(); ++i)
        expected[static_cast<std::size_t>((plaintext[i] - 32) * 95 + ciphertext[i] - 32)] = true;
    for (int x = 0; x < 95; ++x)
        for (int y = 0; y < 95; ++y)
            EXPECT_EQ(set(1 + x, 1 + y), expected[static_cast<std::size_t>(x * 95 + y)])
                << x << "," << y;
    std::filesystem::remove_all(dir);
}

}  // namespace
