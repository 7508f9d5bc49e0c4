#include "engine/core/ObjectRegistry.h"

ObjectRegistry& ObjectRegistry::instance() {
    // Never destroyed: objects held by other statics report their destruction at exit, in any order.
    static ObjectRegistry* registry = new ObjectRegistry;
    return *registry;
}

void ObjectRegistry::registerConstruction(const char* className) {
    std::lock_guard lock(mutex);
    live[className].fetch_add(1);
    constructed[className] += 1;
}

void ObjectRegistry::registerDestruction(const char* className) {
    std::lock_guard lock(mutex);
    live[className].fetch_sub(1);
    destroyed[className] += 1;
}

std::string ObjectRegistry::summary(bool includeZero) const {
    std::lock_guard lock(mutex);
    std::string text;
    for (const auto& [name, count] : live) {
        int32_t n = count.load();
        if (n == 0 && !includeZero) continue;
        if (!text.empty()) text += ' ';
        text += name + ":" + std::to_string(n);
    }
    return text;
}

std::string ObjectRegistry::toJson() const {
    std::lock_guard lock(mutex);
    // Built by hand so that the counts come out in one pass under the lock; names are plain class names.
    auto object = [](const auto& map, auto valueOf) {
        std::string text = "{";
        for (const auto& [name, count] : map) {
            if (text.size() > 1) text += ',';
            text += "\"" + name + "\":" + std::to_string(valueOf(count));
        }
        return text + "}";
    };
    auto atomicValue = [](const std::atomic<int32_t>& n) { return n.load(); };
    auto plainValue = [](int32_t n) { return n; };
    return "{\"live\":" + object(live, atomicValue) + ",\"constructed\":" + object(constructed, plainValue) +
           ",\"destroyed\":" + object(destroyed, plainValue) + "}";
}
