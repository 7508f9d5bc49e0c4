#pragma once
// Creation on first use for the engine's singletons. Safe when first called from two threads at
// once: the second waits until construction and the post-construction step are done. A call from
// inside that step (same thread) gets the object being set up. Call it only from the service's own
// .cpp so exactly one instance exists in the process.
#include <atomic>
#include <mutex>

template <class T>
T* serviceInstance(void (*afterConstruction)(T&)) {
    static std::atomic<T*> ready{nullptr};
    static std::recursive_mutex mutex;
    static T* underConstruction = nullptr;  // guarded by mutex
    if (T* service = ready.load(std::memory_order_acquire)) return service;
    std::lock_guard lock(mutex);
    if (T* service = ready.load(std::memory_order_acquire)) return service;
    if (underConstruction) return underConstruction;
    underConstruction = new T();  // services live until the process ends
    if (afterConstruction) afterConstruction(*underConstruction);
    ready.store(underConstruction, std::memory_order_release);
    return underConstruction;
}

template <class T>
T* serviceInstance() {
    return serviceInstance<T>(nullptr);
}
