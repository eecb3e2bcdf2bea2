#include "numberer/base/files.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace numberer {
namespace {

using namespace testing;

// The lines of a file by the rules, a byte at a time: a carriage return, a
// line feed or the two together end a line, byte 26 or the end of the bytes
// ends the file, and a line keeps its first 255 characters.
std::vector<std::string> LinesByTheRules(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\x1A') {
        std::string line;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\x1A') {
            if (line.size() < 255) line += bytes[i];
            ++i;
        }
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
            if (i < bytes.size() && bytes[i] == '\n') ++i;
        } else if (i < bytes.size() && bytes[i] == '\n') {
            ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(InputFile, ReadsTheLinesTheRulesGiveOverRandomBytes) {
    // Line ends, byte 26, TABs and other control characters, bytes above
    // 127, in runs that cross words and buffers; some lines far too long.
    const std::string alphabet = std::string("\r\n\t\x01\x19\x1B\x7F\x80\xFF") + "  abcdefgh";
    std::mt19937 random(20261222);
    testkit::InTempDir directory;
    const std::string name = directory.dir.file("SOURCE.BAS");
    std::vector<unsigned char> buffer(fileBufferSize);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t size = random() % (round % 5 == 0 ? 3 * fileBufferSize : 200);
        while (bytes.size() < size) {
            const unsigned pick = random() % 100;
            if (pick < 3)
                bytes += std::string(random() % 400, 'L');  // a long plain run
            else if (pick == 3 && round % 4 == 0)
                bytes += '\x1A';
            else
                bytes += alphabet[random() % alphabet.size()];
        }
        SCOPED_TRACE(round);
        testkit::writeFile(name, bytes);
        InputFile file;
        file.Attach(buffer.data());
        file.Open(name);
        std::vector<std::string> lines;
        std::string line;
        while (file.HasMoreLines()) {
            file.ReadLine(line);
            lines.push_back(line);
            ASSERT_EQ(file.LineNumber(), static_cast<std::int32_t>(lines.size()));
        }
        file.Close();
        ASSERT_EQ(lines, LinesByTheRules(bytes));
    }
}

}  // namespace
}  // namespace numberer
