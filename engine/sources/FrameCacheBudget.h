#pragma once
// The memory that every video player's whole-clip frame cache shares (one per process). A clip is
// cached only when its reservation fits: at most half the budget, and no more than what is left.
//
// Threads: any; the two counts are guarded by the budget mutex, which is never held together with
// another lock.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace halcyra {

// A quarter of the machine's physical memory; 2 GiB when it cannot be read.
uint64_t defaultFrameCacheBudget();

class FrameCacheBudget {
public:
    static FrameCacheBudget& instance();

    // Reserves `bytes` more for a clip that holds `heldBytes` already, when the clip's whole share
    // stays within half the budget and the budget has them left; false (nothing reserved) otherwise.
    bool reserve(uint64_t bytes, uint64_t heldBytes = 0);
    // Gives back at most what is in use.
    void release(uint64_t bytes);
    // Sets the budget; 0 restores the default. What is in use stays.
    void setBudget(uint64_t bytes);
    uint64_t budgetBytes();
    uint64_t usedBytes();

    std::atomic<bool> enabled{true};  // the process-wide switch, read when a clip loads

private:
    FrameCacheBudget();
    std::mutex mutex;
    uint64_t budget;
    uint64_t used = 0;
};

}  // namespace halcyra
