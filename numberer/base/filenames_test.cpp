/*
 * Checks name expansion on fixed directories, where no file need exist, and the file questions on
 * real files in temporary directories. The expansion cases pin down the textual rules, the 255
 * character limit and the valid and cut flags. The file cases show that letter case is ignored on
 * opening, that directories do not count as files, and that two names can reach one file.
 */
#include "numberer/base/filenames.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"
#include "testkit/temp_dir.hpp"

namespace {

using numberer::ExpandFileName;
using numberer::FileExists;
using numberer::SameFile;

TEST(ExpandFileName, MakesAbsoluteNamesTextually) {
    struct Case {
        std::string name, fullName;
        bool valid;
    };
    // "sub/.." is valid although it reaches a directory, because only the text counts: its last
    // part is not empty. "../../../.." has one ".." more than the directory has parts, and the
    // extra one has no effect at the root.
    const Case cases[] = {
        {"prog.bas", "/home/ann/src/prog.bas", true},
        {"Lib.Bas", "/home/ann/src/Lib.Bas", true},  // letters keep their case
        {"../x/./y.bas", "/home/ann/x/y.bas", true},
        {"/etc//a/../b.txt", "/etc/b.txt", true},
        {".profile", "/home/ann/src/.profile", true},
        {"no.dot.rule", "/home/ann/src/no.dot.rule", true},  // no 8.3 shortening
        {"sub/..", "/home/ann/src", true},
        {"/", "/", false},
        {"/..", "/", false},
        {"../../../..", "/", false},
        {"dir/", "/home/ann/src/dir/", false},
        {"", "/home/ann/src/", false},
    };
    for (const Case& c : cases) {
        const numberer::ExpandedName e = ExpandFileName(c.name, "/home/ann/src");
        EXPECT_EQ(e.fullName, c.fullName) << c.name;
        EXPECT_EQ(e.valid, c.valid) << c.name;
    }
}

TEST(ExpandFileName, CutsAt255Characters) {
    // "/d/" and 300 letters make 303 characters; the cut to 255 leaves 252 letters after the three
    // characters in front.
    const std::string longName(300, 'n');
    const numberer::ExpandedName e = ExpandFileName(longName, "/d");
    EXPECT_EQ(e.fullName.size(), 255u);
    EXPECT_EQ(e.fullName, "/d/" + std::string(252, 'n'));
    EXPECT_TRUE(e.valid);
    EXPECT_TRUE(e.cut);
    // Here the full name is exactly 255 characters long, which is still whole.
    EXPECT_FALSE(ExpandFileName(std::string(252, 'n'), "/d").cut);
    // A cut that ends in a separator leaves no name.
    const numberer::ExpandedName cut = ExpandFileName(std::string(253, 'd') + "/x", "/");
    // The full name would be 1 + 253 + 2 = 256 characters; losing the "x" leaves the separator
    // last.
    EXPECT_EQ(cut.fullName.size(), 255u);
    EXPECT_FALSE(cut.valid);
}

TEST(ExpandFileName, UsesTheCurrentDirectory) {
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName("a.bas").fullName, (cwd == "/" ? "" : cwd) + "/a.bas");
}

TEST(FileExists, OpensFilesWhateverTheCaseOfTheirLetters) {
    const testkit::TempDir temp;
    const std::string dir = temp.path();
    std::ofstream(dir + "/lib.bas") << "10 END\r\n";
    std::filesystem::create_directory(dir + "/sub");

    EXPECT_TRUE(FileExists(dir + "/lib.bas"));
    EXPECT_TRUE(FileExists(dir + "/LIB.BAS"));
    EXPECT_TRUE(FileExists(dir + "/sub/../Lib.bas"));
    EXPECT_FALSE(FileExists(dir + "/missing.bas"));
    EXPECT_FALSE(FileExists(dir + "/sub"));  // a directory is no file
    EXPECT_FALSE(FileExists(dir + "/SUB"));
    EXPECT_FALSE(FileExists(dir + "/"));  // no name part
    EXPECT_FALSE(FileExists(""));
}

TEST(FileNamePart, IsTheLastPart) {
    EXPECT_EQ(numberer::FileNamePart("/home/ann/PROG.BAS"), "PROG.BAS");
    EXPECT_EQ(numberer::FileNamePart("/"), "");
    EXPECT_EQ(numberer::FileNamePart("plain"), "plain");
}

TEST(SameFile, NamesThatReachOneFile) {
    testkit::InTempDir directory;
    testkit::writeFile(directory.dir.file("A.BAS"), "");
    // The hard link has a path of its own, so only the device and inode can show that it is the
    // same file.
    std::filesystem::create_hard_link(directory.dir.file("A.BAS"), directory.dir.file("LINK.BAS"));
    EXPECT_TRUE(SameFile("A.BAS", directory.dir.file("A.BAS")));
    EXPECT_TRUE(SameFile("a.bas", "A.BAS"));
    EXPECT_TRUE(SameFile("link.bas", "A.BAS"));
    EXPECT_FALSE(SameFile("B.BAS", "A.BAS"));
    // Neither file exists, so there is no inode to compare and the differing paths decide.
    EXPECT_FALSE(SameFile("B.BAS", "b2.BAS"));
}

}  // namespace
