// The one rule for golden screens: a screen that differs from its file
// fails; with PORT_UPDATE_SCREENS=1 the file is rewritten with it, and the
// check still fails, so that the new file is looked at.
#include "testkit/screen_matchers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace {

const std::string shown = "--- screen 0 cursor 2,1 shape 6-7 beeps 0\nHello\n\n";
const std::string other = "--- screen 0 cursor 2,1 shape 6-7 beeps 0\nHullo\n\n";

TEST(ScreenFile, ADifferentScreenFailsAndIsWrittenOnlyWhenAskedFor) {
    const testkit::TempDir dir;
    const std::string file = dir.write("screen.txt", other);
    // The matcher names its file from the source root.
    const std::string name = std::filesystem::relative(file, PORT_SOURCE_DIR).string();
    const testkit::Screen screen(shown);
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "updating" : "checking");
        if (update)
            ::setenv("PORT_UPDATE_SCREENS", "1", 1);
        else
            ::unsetenv("PORT_UPDATE_SCREENS");
        EXPECT_FALSE(testkit::IsScreenFile(name).Matches(screen));
        EXPECT_EQ(testkit::readFile(file), update ? shown : other);
    }
    ::unsetenv("PORT_UPDATE_SCREENS");
    // Now the file holds it.
    EXPECT_TRUE(testkit::IsScreenFile(name).Matches(screen));
}

}  // namespace
