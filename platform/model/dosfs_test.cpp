/*
 * Checks how typed names find files whatever their case, how a directory is listed, how names pass
 * between code page 437 and the locale's set, and how errno values become DOS conditions. Tests on
 * files use the fixture, which builds their paths under a temporary directory. Two tests set
 * LC_ALL for the whole process and one changes the current directory.
 */
#include "platform/model/dosfs.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;
using pc::fs::Condition;

class DosFs : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // this returns. Its directory must exist already.
    void touchFile(const std::string& name) const { std::ofstream(path(name)) << "x"; }

    // Declared before dir_, since members are initialised in order of declaration and dir_ takes
    // its value from temp_.
    testkit::TempDir temp_;
    const std::string dir_ = temp_.path();
};

// Each typed name is put behind the fixture's directory, and the answer must keep that prefix. In
// old/new.txt the directory is corrected to Old although the last part finds nothing, and empty
// and dot parts stay as typed.
TEST_F(DosFs, ResolveNameFindsEveryPartWhateverItsCase) {
    fsys::create_directory(path("Old"));
    touchFile("Old/KEY.TXT");
    touchFile("plain");
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"Old/KEY.TXT", "Old/KEY.TXT"},  // exact
        {"old/key.txt", "Old/KEY.TXT"},  // every part loosely
        {"OLD/Key.Txt", "Old/KEY.TXT"},       {"PLAIN", "plain"},
        {"old/new.txt", "Old/new.txt"},    // a new file keeps the case typed
        {"gone/Key.txt", "gone/Key.txt"},  // no such directory: unchanged
        {"old//./key.txt", "Old//./KEY.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::fs::resolveName(path(c.typed)), path(c.expected)) << c.typed;
}

// Two files differ only in the case of their letters. For data neither is exact, and DATA wins
// because A (0x41) sorts before a (0x61) in the second byte.
TEST_F(DosFs, ResolveNamePrefersTheExactNameAndIsStableAmongLooseOnes) {
    touchFile("Data");
    touchFile("DATA");
    EXPECT_EQ(pc::fs::resolveName(path("Data")), path("Data"));
    EXPECT_EQ(pc::fs::resolveName(path("DATA")), path("DATA"));
    // Neither is exact: the smallest name, whatever the directory order.
    EXPECT_EQ(pc::fs::resolveName(path("data")), path("DATA"));
}

TEST_F(DosFs, ResolveNameWorksRelativeToTheCurrentDirectory) {
    touchFile("KEY.TXT");
    auto before = fsys::current_path();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    EXPECT_EQ(pc::fs::resolveName("key.txt"), "KEY.TXT");
    EXPECT_EQ(pc::fs::resolveName("./Key.txt"), "./KEY.TXT");
    EXPECT_EQ(pc::fs::resolveName(""), "");
    // The current directory belongs to the whole process, so it is put back for later tests. The
    // checks above are EXPECT, which lets the test get here even when one fails.
    fsys::current_path(before);
}

TEST_F(DosFs, ListDirectorySkipsHiddenNamesAndFlagsDirectories) {
    touchFile("KEY.TXT");
    touchFile(".hidden");
    fsys::create_directory(path("OLD"));
    fsys::create_directory_symlink(path("OLD"), path("LINK"));
    auto entries = pc::fs::listDirectory(dir_);
    // Sorted again by bytes, so the positions below do not depend on the locale's collation.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "KEY.TXT");
    EXPECT_FALSE(entries[0].directory);
    EXPECT_EQ(entries[1].name, "LINK");
    EXPECT_TRUE(entries[1].directory);
    EXPECT_EQ(entries[2].name, "OLD");
    EXPECT_TRUE(entries[2].directory);
    EXPECT_TRUE(pc::fs::listDirectory(path("missing")).empty());
}

TEST_F(DosFs, FreeSpaceOfAnExistingDirectoryOnly) {
    EXPECT_TRUE(pc::fs::freeSpace(dir_).has_value());
    EXPECT_FALSE(pc::fs::freeSpace(path("missing")).has_value());
}

// Several errno values share one condition: EROFS, ETXTBSY and EBUSY all give writeProtected.
// EINVAL and even 0, which is no error, give accessDenied.
TEST(DosFsErrno, MapsToTheConditionsOfTheErrorTable) {
    struct Case {
        int err;
        Condition expected;
    } cases[] = {
        {ENOENT, Condition::fileNotFound},     {ENOTDIR, Condition::pathNotFound},
        {EMFILE, Condition::tooManyOpenFiles}, {ENFILE, Condition::tooManyOpenFiles},
        {EACCES, Condition::accessDenied},     {EPERM, Condition::accessDenied},
        {EISDIR, Condition::accessDenied},     {ENOMEM, Condition::outOfMemory},
        {EXDEV, Condition::notSameDevice},     {EROFS, Condition::writeProtected},
        {ETXTBSY, Condition::writeProtected},  {EBUSY, Condition::writeProtected},
        {EIO, Condition::mediaError},          {ENOSPC, Condition::diskFull},
        {EDQUOT, Condition::diskFull},         {EFBIG, Condition::diskFull},
        {ENODEV, Condition::invalidDrive},     {ENXIO, Condition::invalidDrive},
        {EBADF, Condition::invalidHandle},     {EINVAL, Condition::accessDenied},
        {0, Condition::accessDenied},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::fs::conditionFromErrno(c.err), c.expected) << c.err;
}

TEST_F(DosFs, ListDirectorySortsByName) {
    // Byte order where the locale has no collation of its own; the first
    // listing reads it.
    ::setenv("LC_ALL", "C", 1);
    for (const char* name : {"b", "B", "a.txt", "A", "a", "0"}) touchFile(name);
    std::vector<std::string> names;
    for (const auto& e : pc::fs::listDirectory(dir_)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"0", "A", "B", "a", "a.txt", "b"}));
}

// Byte 0x82 is e acute: c3 a9 in UTF-8, e9 in Latin-1 and Latin-9, and nothing in ASCII. One
// character without a place in the set makes the whole conversion give nothing.
TEST(DosFsNames, GoBetweenTheCodePageAndTheLocalesSet) {
    using pc::Charset;
    struct Case {
        Charset charset;
        std::string codePage;               // as the program holds it
        std::optional<std::string> onDisk;  // nameFromCodePage
    } cases[] = {
        {Charset::utf8, "caf\x82.txt", "caf\xc3\xa9.txt"},
        {Charset::utf8, "\xb0\xdb\xe0\xff", "\xe2\x96\x91\xe2\x96\x88\xce\xb1\xc2\xa0"},
        {Charset::utf8, "\x01\x1f\x7f", "\x01\x1f\x7f"},  // ASCII bytes as they are
        {Charset::latin1, "caf\x82.txt", "caf\xe9.txt"},
        {Charset::latin1, "\x9c\xff", "\xa3\xa0"},  // pound, no-break space
        {Charset::latin1, "\xb0", std::nullopt},    // a shade has no Latin-1 byte
        {Charset::latin9, "\x82", "\xe9"},
        {Charset::latin9, "\xac", std::nullopt},  // one quarter: replaced by OE
        {Charset::ascii, "plain.txt", "plain.txt"},
        {Charset::ascii, "caf\x82", std::nullopt},
        {Charset::other, "caf\x82", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(pc::fs::nameFromCodePage(c.codePage, c.charset), c.onDisk);
        // And back, as the listing shows it.
        if (c.onDisk) {
            EXPECT_EQ(pc::fs::nameToCodePage(*c.onDisk, c.charset), c.codePage);
        }
    }
}

TEST(DosFsNames, TheListingShowsAStandInForWhatTheCodePageLacks) {
    using pc::Charset;
    // z with dot, o acute, l with stroke; then bytes that are no UTF-8.
    EXPECT_EQ(pc::fs::nameToCodePage("\xc5\xbc\xc3\xb3\xc5\x82w", Charset::utf8), "?\xa2?w");
    // 0x82 is a continuation byte with no lead byte before it and 0xff occurs nowhere in UTF-8, so
    // both stay as they are.
    EXPECT_EQ(pc::fs::nameToCodePage("caf\x82\xff.txt", Charset::utf8), "caf\x82\xff.txt");
    EXPECT_EQ(pc::fs::nameToCodePage("\xed\xa0\x80", Charset::utf8),
              "\xed\xa0\x80");  // a surrogate
    EXPECT_EQ(pc::fs::nameToCodePage("\xf0\x9f\x98\x80.txt", Charset::utf8), "?.txt");
    EXPECT_EQ(pc::fs::nameToCodePage("\xa4\x85", Charset::latin9), "?\x85");  // euro; a C1 byte
    EXPECT_EQ(pc::fs::nameToCodePage("caf\xe9", Charset::ascii), "caf\xe9");
}

TEST_F(DosFs, ATypedNameReachesItsFileInTheLocalesSetOrAsTyped) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    touchFile("caf\xc3\xa9.txt");
    touchFile("old-\x82.cip");  // made by a program that wrote code page bytes
    // 0x82 becomes c3 a9 first, then the letters are matched without regard to case.
    EXPECT_EQ(pc::fs::resolveTypedName(path("CAF\x82.TXT")), path("caf\xc3\xa9.txt"));
    // The UTF-8 form reaches no file here, so the bytes as typed are tried and found.
    EXPECT_EQ(pc::fs::resolveTypedName(path("old-\x82.cip")), path("old-\x82.cip"));
    // A new name: in UTF-8.
    EXPECT_EQ(pc::fs::resolveTypedName(path("new-\x82.cip")), path("new-\xc3\xa9.cip"));
}

}  // namespace
