#pragma once
// Sanitizer builds run several times slower (HALCYRA_TIMEOUT_SCALE is 3 under the address sanitizer,
// 5 under the thread sanitizer, 1 otherwise).
#include <gtest/gtest.h>

namespace halcyra::test {
// Time limits and lateness allowances grow with the build's slowness.
constexpr int kTimeScale = HALCYRA_TIMEOUT_SCALE;
}  // namespace halcyra::test

// Skips a check of real-time pacing (a clip played against the wall clock) in a sanitizer build,
// whose slowed threads cannot keep real time; the normal build checks it.
#define HALCYRA_REQUIRE_REAL_TIME()                                                          \
    do {                                                                                     \
        if (halcyra::test::kTimeScale > 1) GTEST_SKIP() << "real-time pacing: normal build"; \
    } while (0)
