/*
 * Lets an environment variable, set and not empty, replace the program a test runs.
 */
#include "tests/program_run.hpp"

#include <cstdlib>

namespace testing_support {

const char* programUnderTest(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other != nullptr && *other != '\0' ? other : built;
}

}  // namespace testing_support
