/*
 * Checks that eight threads asking for a service at the same time get one instance, constructed
 * and set up once. The slow constructor keeps the first call busy while others arrive, and each
 * thread records the pointer and the set-up flag for the checks after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/ServiceAccessor.h"

namespace {
std::atomic<int> constructions{0};
std::atomic<int> setups{0};

struct SlowService {
    SlowService() {
        constructions++;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the race window
    }
    bool isSetUp = false;
};

SlowService* slowService() {
    return serviceInstance<SlowService>([](SlowService& service) {
        // The set-up step may reach the accessor again on its own thread.
        EXPECT_EQ(slowService(), &service);
        // Until this step ends, the instance may be handed out to the thread running the set-up
        // alone; the other callers have to wait.
        setups++;
        service.isSetUp = true;
    });
}
}  // namespace

TEST(ServiceAccessor, CreatesOnceUnderConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    std::vector<SlowService*> seen(8, nullptr);
    std::vector<char> sawSetUp(8, false);  // one byte each: the threads write apart
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            seen[i] = slowService();
            sawSetUp[i] = seen[i]->isSetUp;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(constructions.load(), 1);
    EXPECT_EQ(setups.load(), 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_TRUE(sawSetUp[i]) << "a caller got the service before its set-up finished";
    }
}
