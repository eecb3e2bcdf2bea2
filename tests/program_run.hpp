// The programs the whole-program tests run (see testkit/ for the runner,
// the screens and their matchers): the ones built here, or other builds
// named by PORT_TEST_SORVEK and PORT_TEST_NUMBERER (to run a fault table
// against an older build).
#pragma once
#include "testkit/files.hpp"
#include "testkit/process.hpp"
#include "testkit/screen.hpp"
#include "testkit/screen_matchers.hpp"
#include "testkit/temp_dir.hpp"

namespace testing_support {

// The program named by the variable, else the one built here.
const char* programUnderTest(const char* variable, const char* built);
#ifdef SORVEK_BUILT_PROGRAM
#define SORVEK_PROGRAM \
    (::testing_support::programUnderTest("PORT_TEST_SORVEK", SORVEK_BUILT_PROGRAM))
#endif
#ifdef NUMBERER_BUILT_PROGRAM
#define NUMBERER_PROGRAM \
    (::testing_support::programUnderTest("PORT_TEST_NUMBERER", NUMBERER_BUILT_PROGRAM))
#endif

// A directory of its own for sorvek's jobs, holding the resident keytext
// file keytext.txt with `resident` in it; removed at the end of its scope.
class SorvekJobDir : public testkit::TempDir {
public:
    explicit SorvekJobDir(const std::string& resident) { write("keytext.txt", resident); }
};

}  // namespace testing_support
