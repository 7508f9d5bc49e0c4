#pragma once
#include <chrono>
#include <thread>

namespace halcyra::test {

// Polls `condition` every 10 ms for at most `timeout`; true once it holds.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace halcyra::test
