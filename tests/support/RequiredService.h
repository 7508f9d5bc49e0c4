#pragma once
// Whether a test that finds a service missing may skip, or must fail. A bare ctest run on a developer's
// machine may lack an X display, a sound server or a JACK server, and the tests that need one skip.
// Under CI=true, and for every service that scripts/test.sh started (it names them in
// HALCYRA_TEST_SERVICES: "display", "pulseaudio", "jack"), a missing service means something broke,
// and the test fails instead of passing silently. Header only: the GoogleTest and the QtTest
// programs share it.
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace halcyra::test {

// True when `service` has to be there: CI=true, or scripts/test.sh started it.
inline bool isServiceRequired(std::string_view service) {
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") return true;
    const char* started = std::getenv("HALCYRA_TEST_SERVICES");
    if (!started) return false;
    std::istringstream words{std::string(started)};
    for (std::string word; words >> word;) {
        if (word == service) return true;
    }
    return false;
}

// The message of a failure for a missing required service.
inline std::string missingServiceText(std::string_view service, std::string_view why) {
    return std::string(why) + " (the \"" + std::string(service) +
           "\" service is required here: CI=true or scripts/test.sh started it)";
}

}  // namespace halcyra::test

// GoogleTest: skips the test when `present` is false, or fails it when the service is required.
// Usable in a test body or in SetUp (both return on a skip or a fatal failure).
#define HALCYRA_NEEDS_SERVICE(service, present, why)                                              \
    do {                                                                                          \
        if (!(present)) {                                                                         \
            if (halcyra::test::isServiceRequired(service))                                        \
                GTEST_FAIL() << halcyra::test::missingServiceText(service, why);                  \
            GTEST_SKIP() << (why);                                                                \
        }                                                                                         \
    } while (0)

// QtTest: the same with QSKIP and QFAIL.
#define HALCYRA_QNEEDS_SERVICE(service, present, why)                                             \
    do {                                                                                          \
        if (!(present)) {                                                                         \
            if (halcyra::test::isServiceRequired(service))                                        \
                QFAIL(halcyra::test::missingServiceText(service, why).c_str());                   \
            QSKIP(why);                                                                           \
        }                                                                                         \
    } while (0)
