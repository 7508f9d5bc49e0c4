/*
 * Counts the bytes that clips have reserved against one shared budget. The fit test and the
 * addition in reserve happen under the same lock, so two clips can't both take the last free
 * bytes.
 */
#include "engine/sources/FrameCacheBudget.h"

#include <unistd.h>

#include <algorithm>

namespace halcyra {

uint64_t defaultFrameCacheBudget() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageBytes = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageBytes <= 0) return uint64_t{2} << 30;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageBytes) / 4;
}

FrameCacheBudget& FrameCacheBudget::instance() {
    static FrameCacheBudget budget;
    return budget;
}

FrameCacheBudget::FrameCacheBudget() : budget(defaultFrameCacheBudget()) {}

bool FrameCacheBudget::reserve(uint64_t bytes, uint64_t heldBytes) {
    std::lock_guard lock(mutex);
    // With a budget of 8 GiB, a clip that holds 3 GiB can add 1 GiB but not 2.
    if (heldBytes + bytes > budget / 2 || used + bytes > budget) return false;
    used += bytes;
    return true;
}

void FrameCacheBudget::release(uint64_t bytes) {
    std::lock_guard lock(mutex);
    used -= std::min(used, bytes);
}

void FrameCacheBudget::setBudget(uint64_t bytes) {
    std::lock_guard lock(mutex);
    // A budget set below what is in use makes reservations fail until enough is released.
    budget = bytes == 0 ? defaultFrameCacheBudget() : bytes;
}

uint64_t FrameCacheBudget::budgetBytes() {
    std::lock_guard lock(mutex);
    return budget;
}

uint64_t FrameCacheBudget::usedBytes() {
    std::lock_guard lock(mutex);
    return used;
}

}  // namespace halcyra
