// The checks of a screen: those of the test kit, under their former names.
#pragma once
#include "testkit/screen_matchers.hpp"

namespace testing_support {
using namespace testkit;
}  // namespace testing_support
