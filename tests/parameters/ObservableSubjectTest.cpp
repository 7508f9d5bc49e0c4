/*
 * Checks a subject that calls its subscribers, newest first, each time notify() runs. Subscribing
 * returns a handle, and the kind of handle decides whether the callback goes when the handle does.
 * Callbacks may change the list, throw or destroy the subject in the middle of a pass, and the
 * tests pin down what the rest of that pass does. The last test runs subscribing, removing and
 * notifying from several threads at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ObservableSubject.h"

namespace {

TEST(ObservableSubjectTest, NotifiesNewestSubscriberFirst) {
    observable::subject subject;
    subject.notify();  // no subscribers: nothing happens
    std::string calls;
    auto a = subject.subscribe([&] { calls += "A"; });
    auto b = subject.subscribe([&] { calls += "B"; });
    auto c = subject.subscribe([&] { calls += "C"; });
    subject.notify();
    EXPECT_EQ(calls, "CBA");
}

TEST(ObservableSubjectTest, RemovalAndSubscriptionDuringNotify) {
    observable::subject subject;
    std::string calls;
    observable::infinite_subscription older = subject.subscribe([&] { calls += "O"; });
    // Declared ahead of its callback, which needs the handle to remove itself.
    observable::infinite_subscription self;
    std::vector<observable::infinite_subscription> added;
    self = subject.subscribe([&] {
        calls += "S";
        self.unsubscribe();   // removing itself is safe
        older.unsubscribe();  // not yet reached in this pass: not called
        added.push_back(subject.subscribe([&] { calls += "N"; }));
    });
    subject.notify();
    EXPECT_EQ(calls, "S");
    calls.clear();
    subject.notify();
    EXPECT_EQ(calls, "N");  // the callback added during the pass runs from the next one
}

TEST(ObservableSubjectTest, SubscriptionKindsAndUnsubscribe) {
    observable::subject subject;
    int infiniteCalls = 0, scopedCalls = 0, replacedCalls = 0, actionRuns = 0;
    {
        // Losing this kind of handle leaves the callback subscribed, so it still counts one call
        // below.
        auto dropped = subject.subscribe([&] { ++infiniteCalls; });
    }
    {
        // The scoped kind removes its callback at the closing brace, before notify() runs.
        observable::scoped_subscription scoped = subject.subscribe([&] { ++scopedCalls; });
    }
    observable::scoped_subscription held = subject.subscribe([&] { ++replacedCalls; });
    held = subject.subscribe([] {});  // assigning over a live subscription removes its callback
    subject.notify();
    EXPECT_EQ(infiniteCalls, 1);
    EXPECT_EQ(scopedCalls, 0);
    EXPECT_EQ(replacedCalls, 0);

    observable::infinite_subscription counted([&] { ++actionRuns; });
    counted.unsubscribe();
    // The second call does nothing, so the removal action runs once.
    counted.unsubscribe();
    EXPECT_EQ(actionRuns, 1);
    observable::infinite_subscription{}.unsubscribe();  // default handle: nothing to do

    observable::infinite_subscription outlived;
    {
        observable::subject shortLived;
        outlived = shortLived.subscribe([] {});
    }
    outlived.unsubscribe();  // the subject is gone: does nothing
}

TEST(ObservableSubjectTest, ThrowingCallbackEndsThePass) {
    observable::subject subject;
    int olderCalls = 0;
    bool shouldThrow = true;
    auto older = subject.subscribe([&] { ++olderCalls; });
    auto thrower = subject.subscribe([&] {
        if (shouldThrow) throw std::runtime_error("boom");
    });
    EXPECT_THROW(subject.notify(), std::runtime_error);
    // The thrower is newer and runs first; its exception leaves notify() before the older callback
    // is reached.
    EXPECT_EQ(olderCalls, 0);
    shouldThrow = false;
    subject.notify();  // starts again from the newest, and the list is not left busy
    EXPECT_EQ(olderCalls, 1);
}

TEST(ObservableSubjectTest, CallbackMayDestroyItsSubject) {
    auto subject = std::make_unique<observable::subject>();
    int calls = 0;
    auto older = subject->subscribe([&] { ++calls; });
    // Runs first as the newest. The pass still reaches the older callback after the subject is
    // gone, hence one call.
    auto killer = subject->subscribe([&] { subject.reset(); });
    subject->notify();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(subject, nullptr);
}

TEST(ObservableSubjectTest, ConcurrentSubscribeUnsubscribeAndNotify) {
    observable::subject subject;
    std::atomic<int> calls{0};
    auto keep = subject.subscribe([&] { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Removed at the end of each round, so the list keeps changing while other threads
                // walk it.
                observable::scoped_subscription s = subject.subscribe([] {});
                subject.notify();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 4 threads * 2000 rounds: the lasting callback must be hit once per notify(), with none lost
    // or doubled.
    EXPECT_EQ(calls.load(), 8000);
}

}  // namespace
