/*
 * Checks that the registry counts constructions, destructions and live objects per name as objects
 * carrying a LifetimeTracker come and go. A tracker reports once track() has given it a name, and
 * again when it is destroyed. The registry is shared, and the expected totals count from zero, so
 * each test needs a registry that holds no reports from another.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/ObjectRegistry.h"

namespace {
// Mirrors how tracked engine classes report: the base and the derived class each carry a tracker.
struct TrackedBase {
    TrackedBase() { lifetime.track("TestBase"); }
    LifetimeTracker lifetime;
};
// One derived object holds two trackers, its own and the inherited one, and is therefore counted
// under both names.
struct TrackedDerived : TrackedBase {
    TrackedDerived() { derivedLifetime.track("TestDerived"); }
    LifetimeTracker derivedLifetime;
};
}  // namespace

TEST(ObjectRegistry, FreshRegistryIsEmpty) {
    EXPECT_EQ(ObjectRegistry::instance().toJson(), R"({"live":{},"constructed":{},"destroyed":{}})");
    EXPECT_EQ(ObjectRegistry::instance().summary(true), "");
}

TEST(ObjectRegistry, CountsDerivedObjectsUnderBothNames) {
    auto& registry = ObjectRegistry::instance();
    {
        TrackedDerived first;
        TrackedBase second;
        // TestBase is 2 because first contributes its base part and second itself.
        EXPECT_EQ(registry.summary(false), "TestBase:2 TestDerived:1");
    }
    EXPECT_EQ(registry.summary(false), "");
    // Passing true also lists names whose live count has dropped to 0.
    EXPECT_EQ(registry.summary(true), "TestBase:0 TestDerived:0");
    EXPECT_EQ(registry.toJson(),
              R"({"live":{"TestBase":0,"TestDerived":0},"constructed":{"TestBase":2,"TestDerived":1},)"
              R"("destroyed":{"TestBase":2,"TestDerived":1}})");
}

TEST(ObjectRegistry, CopiesAreTrackedByTheirOwnConstructor) {
    auto& registry = ObjectRegistry::instance();
    {
        TrackedBase original;
        TrackedBase copy = original;  // the copy constructor of TrackedBase tracks nothing itself
        (void)copy;
    }
    // One construction, one destruction: the untracked copy reports nothing.
    EXPECT_EQ(registry.toJson(), R"({"live":{"TestBase":0},"constructed":{"TestBase":1},"destroyed":{"TestBase":1}})");
}

TEST(ObjectRegistry, ConcurrentReportsAreExact) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                TrackedBase object;
            }
        });
    for (auto& thread : threads) thread.join();
    // 4 threads times 2000 objects give 8000; a lost update would show as a smaller total.
    EXPECT_EQ(ObjectRegistry::instance().toJson(),
              R"({"live":{"TestBase":0},"constructed":{"TestBase":8000},"destroyed":{"TestBase":8000}})");
}
