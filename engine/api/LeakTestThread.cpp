#include "engine/runtime/EngineLoop.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "engine/api/halcyra_engine.h"
#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"

void startLeakTestThread(int cycles) {
    try {
        std::thread([cycles] {
            setCurrentThreadName("hlc-leaktest");
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
                auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
                std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(remaining, std::chrono::hours(24)));
            }
            // The test drives the running engine; its calls would otherwise run inline on this thread,
            // which does not own the engine's context.
            // An engine that does not run within 30 s (a failed start, a quit) ends the test.
            const auto runningBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!hlc_engine_is_running()) {
                if (std::chrono::steady_clock::now() >= runningBy) {
                    ofLogError("EngineLoop") << "Leak test not run: the engine is not running";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (char* result = hlc_run_leak_test(cycles)) {
                ofLogNotice("EngineLoop") << "Leak test complete";
                std::free(result);
            }
        }).detach();
    } catch (const std::system_error& error) {  // the process's thread limit
        ofLogError("EngineLoop") << "Leak test not started: no thread (" << error.what() << ")";
    }
}
