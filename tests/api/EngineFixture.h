#pragma once
// A set-up engine with its app-data folder in a temporary folder; tests start its thread as needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/api/halcyra_engine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

class EngineTest : public testing::Test {
public:
    void SetUp() override {
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        hlc_set_data_path(halcyra::test::dataDir().c_str());
        HALCYRA_NEEDS_SERVICE("display", hlc_engine_init(), "no OpenGL display");
    }
    // The graph goes with the engine, so no clip's threads outlive the test.
    void TearDown() override { hlc_engine_shutdown(); }

    // Waits up to `limit` (longer in a slower sanitizer build) for `condition`; true when it held.
    template <class F>
    static bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        auto deadline = std::chrono::steady_clock::now() + limit * halcyra::test::kTimeScale;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

protected:
    halcyra::test::TempDir appData;
};
