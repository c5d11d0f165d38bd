#pragma once
// Tests that need what a machine may lack (an OpenGL context, a display, the
// glTF validator) skip without it and say what is missing. scripts/test
// provides all of them and sets SKELVAR_TESTS_NO_SKIP=1: there a missing one
// fails the test instead, so a broken set-up never passes as skipped tests.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace skelvar::test {

inline bool skipsAreFailures()
{
    const char* value = std::getenv("SKELVAR_TESTS_NO_SKIP");
    return value && std::string(value) == "1";
}

} // namespace skelvar::test

// Ends the current test when `available` is false: a skip naming `why`, or,
// under scripts/test, a failure. Only for test bodies and SetUp (it returns).
#define SKELVAR_NEED(available, why)                                                   \
    do {                                                                               \
        if (!(available)) {                                                            \
            if (::skelvar::test::skipsAreFailures())                                   \
                FAIL() << "missing although SKELVAR_TESTS_NO_SKIP=1: " << (why);       \
            else                                                                       \
                GTEST_SKIP() << (why);                                                 \
        }                                                                              \
    } while (0)
