/*
 * Moves each pending Parameter by elapsed time rather than by a fixed step per frame, so the frame
 * rate does not change how long a glide takes. setTarget records start, target, start time and
 * duration per paramId; update works out the current value from these and erases an entry on
 * arrival. hasEntries is refreshed under the mutex wherever entries are added or erased, which
 * lets update leave early without locking.
 */
#include "engine/parameters/MidiSmoothingService.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"

namespace {
double nowSeconds() {
    return static_cast<double>(ofGetElapsedTimef());
}

// Computes 1 - (1 - t)^3, fast at first and slow near the end: t = 0.5 already gives 0.875.
float easeOutCubic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float rest = 1.0f - t;
    return 1.0f - rest * rest * rest;
}
}  // namespace

MidiSmoothingService* MidiSmoothingService::getService() {
    return serviceInstance<MidiSmoothingService>();
}

void MidiSmoothingService::setTarget(const std::shared_ptr<Parameter>& p, float x) {
    if (!p) return;
    const float low = p->min, high = p->max;
    const double now = nowSeconds();
    const float milliseconds = durationMs.load();
    std::lock_guard lock(mutex);
    SmoothingEntry& entry = entries[p->paramId];
    entry.parameter = p;
    // A second target during a glide starts from the value reached so far, so the Parameter does
    // not jump back.
    entry.startValue = p->value;
    entry.targetValue = (high - low) * x + low;
    entry.startTime = now;
    // Each entry keeps its own duration, so a later setDurationMs leaves running glides as they
    // are.
    entry.duration = milliseconds / 1000.0f;
    hasEntries = true;
}

void MidiSmoothingService::update() {
    if (!hasEntries.load()) return;
    const double now = nowSeconds();
    std::lock_guard lock(mutex);
    for (auto it = entries.begin(); it != entries.end();) {
        SmoothingEntry& entry = it->second;
        std::shared_ptr<Parameter> p = entry.parameter.lock();
        if (!p) {
            it = entries.erase(it);
            continue;
        }
        const float elapsed = static_cast<float>(now - entry.startTime);
        // The zero test comes first and keeps the division below from dividing by zero. Arrival
        // writes the target itself, free of interpolation rounding.
        if (entry.duration <= 0.0f || elapsed >= entry.duration) {
            setValueInRange(*p, entry.targetValue);
            it = entries.erase(it);
            continue;
        }
        const float f = easeOutCubic(elapsed / entry.duration);
        // Going from 2 to 10 in 80 ms, after 40 ms f is 0.875 and the value is 9.
        setValueInRange(*p, entry.startValue + (entry.targetValue - entry.startValue) * f);
        ++it;
    }
    hasEntries = !entries.empty();
}

void MidiSmoothingService::remove(const std::string& paramId) {
    std::lock_guard lock(mutex);
    entries.erase(paramId);
    hasEntries = !entries.empty();
}

bool MidiSmoothingService::isMoving(const std::string& paramId) {
    std::lock_guard lock(mutex);
    return entries.count(paramId) != 0;
}

void MidiSmoothingService::setEnabled(bool isEnabled) {
    enabled = isEnabled;
    if (isEnabled) return;
    std::lock_guard lock(mutex);
    // Only marks the entries; the Parameters themselves are written by update, on the engine
    // thread.
    for (auto& [paramId, entry] : entries) entry.duration = 0.0f;
}

void MidiSmoothingService::setDurationMs(float milliseconds) {
    // NaN is tested first because std::clamp would let it through.
    durationMs = std::isnan(milliseconds) ? 0.0f : std::clamp(milliseconds, 0.0f, 4000.0f);
}

nlohmann::json MidiSmoothingService::config() {
    return {{"enabled", enabled.load()}, {"durationMs", static_cast<double>(durationMs.load())}};
}

void MidiSmoothingService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    if (auto found = section.find("enabled"); found != section.end() && found->is_boolean())
        enabled = found->get<bool>();
    if (auto found = section.find("durationMs"); found != section.end() && found->is_number())
        setDurationMs(found->get<float>());
}
