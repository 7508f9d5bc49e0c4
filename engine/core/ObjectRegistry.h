#pragma once
// Per-class counts of live, constructed and destroyed engine objects, for the leak test.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

class ObjectRegistry {
public:
    static ObjectRegistry& instance();

    void registerConstruction(const char* className);
    void registerDestruction(const char* className);

    // "Name:count" pairs of the live counts in name order, separated by single spaces.
    std::string summary(bool includeZero) const;
    // {"live":{...},"constructed":{...},"destroyed":{...}} with no spaces.
    std::string toJson() const;

private:
    ObjectRegistry() = default;

    mutable std::mutex mutex;  // guards the three maps
    std::map<std::string, std::atomic<int32_t>> live;
    std::map<std::string, int32_t> constructed;
    std::map<std::string, int32_t> destroyed;
};

// A member of every tracked object: the owner's constructor calls track(), destruction reports itself.
class LifetimeTracker {
public:
    LifetimeTracker() = default;
    // Copies and moves make a new object: the copy is tracked by its own constructor, not this one.
    LifetimeTracker(const LifetimeTracker&) {}
    LifetimeTracker& operator=(const LifetimeTracker&) { return *this; }
    ~LifetimeTracker() {
        if (className) ObjectRegistry::instance().registerDestruction(className);
    }

    void track(const char* name) {
        className = name;
        ObjectRegistry::instance().registerConstruction(name);
    }

private:
    const char* className = nullptr;  // static text, owned by the tracked class
};
