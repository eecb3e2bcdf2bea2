/*
 * Checks the keytext rules on strings in memory, on the delivered default file, and on files
 * reached through SORVEK_KEYTEXT_FILE. The tests that set this variable change the environment of
 * the whole process, so they unset it at their end.
 */
#include "sorvek/services/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace sorvek {
namespace {

TEST(ResidentKeytext, OneTrailingLineEndIsIgnored) {
    EXPECT_EQ(parseResidentKeytext("abc\n", "f"), "abc");
    EXPECT_EQ(parseResidentKeytext("abc\r\n", "f"), "abc");
    EXPECT_EQ(parseResidentKeytext("", "f"), "");
    // Only the last line end goes; the other stays as character 4, code 10, and is refused.
    EXPECT_THROW(parseResidentKeytext("abc\n\n", "f"), SettingError);
}

TEST(ResidentKeytext, BadContentsNameTheFile) {
    // One character over the limit, a tab (code 9), and code 127, the first above the printable
    // range. The path is only text for the message; parseResidentKeytext opens nothing.
    for (const std::string& bad :
         {std::string(248, 'x'), std::string("a\tb"), std::string("\x7f")}) {
        try {
            parseResidentKeytext(bad, "/etc/k");
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& e) {
            EXPECT_NE(std::string(e.what()).find("/etc/k"), std::string::npos);
        }
    }
}

TEST(ResidentKeytext, DeliveredDefaultIsFixed) {
    const std::string text =
        testkit::readFile(std::string(PORT_SOURCE_DIR) + "/share/sorvek/keytext");
    // An empty file would parse without error as an empty keytext, so it is ruled out first.
    ASSERT_FALSE(text.empty());
    const Bytes k = parseResidentKeytext(text, "default");
    ASSERT_EQ(k.size(), 247u);
    // Ciphertexts depend on every character: the ends pin the value down.
    EXPECT_EQ(k.substr(0, 12), "?I9*v'[?\?/D!");
    // 235 + 12 = 247, so these are the last twelve characters.
    EXPECT_EQ(k.substr(235), "$ cO?!)CwKm>");
}

TEST(ResidentKeytext, EnvironmentFileWinsAndMustExist) {
    const testkit::TempDir dir;
    const std::string file = dir.write("own-keytext", "mine\n");
    setenv("SORVEK_KEYTEXT_FILE", file.c_str(), 1);
    EXPECT_EQ(loadResidentKeytext({}), "mine");
    setenv("SORVEK_KEYTEXT_FILE", (file + ".missing").c_str(), 1);
    // The existing file is offered as a default here, which shows that a missing named file is an
    // error even when a fallback is at hand.
    EXPECT_THROW(loadResidentKeytext({file}), SettingError);
    unsetenv("SORVEK_KEYTEXT_FILE");
}

TEST(ResidentKeytext, OnlyARegularFileIsReadAndNoMoreThanAKeytextOfIt) {
    const testkit::TempDir temp;
    const std::string dir = temp.path(), fifo = temp.file("fifo");
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 1 MiB; the message expected below says "more than 247" and not the size, since reading stops
    // at 250 bytes.
    const std::string big = temp.write("big", std::string(1 << 20, 'x'));
    struct Case {
        std::string file, message;
    } cases[] = {
        {fifo, "resident keytext file " + fifo + " is not a regular file"},
        {"/dev/zero", "resident keytext file /dev/zero is not a regular file"},
        {"/dev/null", "resident keytext file /dev/null is not a regular file"},
        {dir, "resident keytext file " + dir + " is a directory"},
        {big, "resident keytext file " + big +
                  " holds more than 247 characters; at most 247 are allowed"},
        {dir + "/missing", "resident keytext file " + dir + "/missing: No such file or directory"},
    };
    for (const Case& c : cases) {
        setenv("SORVEK_KEYTEXT_FILE", c.file.c_str(), 1);
        try {
            loadResidentKeytext({});
            ADD_FAILURE() << c.file << " accepted";
        } catch (const SettingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    unsetenv("SORVEK_KEYTEXT_FILE");
}

}  // namespace
}  // namespace sorvek
