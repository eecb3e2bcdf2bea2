// For tests: expecting a run-time error of a given number.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sorvek/services/errors.hpp"

namespace sorvek::testing {

inline void expectError(int number, const std::function<void()>& action, const std::string& what) {
    try {
        action();
        ADD_FAILURE() << what << ": no error, expected " << number;
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), number) << what;
    }
}

}  // namespace sorvek::testing
