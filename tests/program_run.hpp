// The built programs the whole-program tests run, and the test kit's process
// runner, files and screens under the names these tests use.
#pragma once
#include "testkit/files.hpp"
#include "testkit/process.hpp"
#include "testkit/screen.hpp"
#include "testkit/screen_matchers.hpp"

namespace testing_support {

using namespace testkit;

inline RunResult runProgram(const std::string& program, const RunOptions& options) {
    return runProcess(program, options);
}

// The program the whole-program tests run: the one built here, or another
// build named by the variable (to run a fault table against an older build).
const char* programUnderTest(const char* variable, const char* built);
#ifdef SORVEK_BUILT_PROGRAM
#define SORVEK_PROGRAM (::testing_support::programUnderTest("PORT_TEST_SORVEK", SORVEK_BUILT_PROGRAM))
#endif
#ifdef NUMBERER_BUILT_PROGRAM
#define NUMBERER_PROGRAM (::testing_support::programUnderTest("PORT_TEST_NUMBERER", NUMBERER_BUILT_PROGRAM))
#endif

}  // namespace testing_support
