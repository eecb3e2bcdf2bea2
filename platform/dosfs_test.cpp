/*
 * Checks name resolution, directory listing and free space against real files under a temporary
 * directory, and the errno mapping against a plain table. GoogleTest builds a new fixture object
 * for each DosFs test, which first lays out the names it needs and then compares results by full
 * path. Table rows use EXPECT and print their input, so one failing row does not hide the others.
 */
#include "platform/dosfs.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fsys = std::filesystem;
using pc::fs::Condition;

class DosFs : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is a temporary, so the file is written and closed by the end of the statement. It
    // creates no directories: a parent such as "Old" has to be there first.
    void touchFile(const std::string& name) const { std::ofstream(path(name)) << "x"; }

    testkit::TempDir temp_;
    // Initialised from temp_, so it must stay declared after it.
    const std::string dir_ = temp_.path();
};

TEST_F(DosFs, ResolveNameFindsEveryPartWhateverItsCase) {
    fsys::create_directory(path("Old"));
    touchFile("Old/KEY.TXT");
    touchFile("plain");
    // Both columns are relative to the temporary directory. The last row shows that doubled
    // slashes and "." parts come back as typed while the names around them take their stored case.
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"Old/KEY.TXT", "Old/KEY.TXT"},   // exact
        {"old/key.txt", "Old/KEY.TXT"},   // every part loosely
        {"OLD/Key.Txt", "Old/KEY.TXT"},
        {"PLAIN", "plain"},
        {"old/new.txt", "Old/new.txt"},   // a new file keeps the case typed
        {"gone/Key.txt", "gone/Key.txt"}, // no such directory: unchanged
        {"old//./key.txt", "Old//./KEY.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::fs::resolveName(path(c.typed)), path(c.expected)) << c.typed;
}

TEST_F(DosFs, ResolveNamePrefersTheExactNameAndIsStableAmongLooseOnes) {
    // Needs a case-sensitive file system, where these are two files. For "data" the expected
    // winner is "DATA", because 'A' (0x41) sorts before 'a' (0x61) at the second letter.
    touchFile("Data");
    touchFile("DATA");
    EXPECT_EQ(pc::fs::resolveName(path("Data")), path("Data"));
    EXPECT_EQ(pc::fs::resolveName(path("DATA")), path("DATA"));
    // Neither is exact: the smallest name, whatever the directory order.
    EXPECT_EQ(pc::fs::resolveName(path("data")), path("DATA"));
}

TEST_F(DosFs, ResolveNameWorksRelativeToTheCurrentDirectory) {
    touchFile("KEY.TXT");
    // The current directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which carry on after a failure and so still reach that line.
    auto before = fsys::current_path();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    EXPECT_EQ(pc::fs::resolveName("key.txt"), "KEY.TXT");
    EXPECT_EQ(pc::fs::resolveName("./Key.txt"), "./KEY.TXT");
    EXPECT_EQ(pc::fs::resolveName(""), "");
    fsys::current_path(before);
}

TEST_F(DosFs, ListDirectorySkipsHiddenNamesAndFlagsDirectories) {
    touchFile("KEY.TXT");
    touchFile(".hidden");
    fsys::create_directory(path("OLD"));
    // A link to a directory must count as a directory itself, as the check of entries[1] expects.
    fsys::create_directory_symlink(path("OLD"), path("LINK"));
    auto entries = pc::fs::listDirectory(dir_);
    // The listing comes in file system order; sorting makes the indexes below fixed: KEY.TXT,
    // LINK, OLD.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    // ASSERT, since indexing a shorter vector would be undefined.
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

TEST(DosFsErrno, MapsToTheConditionsOfTheErrorTable) {
    // Several errno values share one condition, and 0 and EINVAL are both expected to give
    // accessDenied.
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
    for (const auto& c : cases)
        EXPECT_EQ(pc::fs::conditionFromErrno(c.err), c.expected) << c.err;
}

}  // namespace
