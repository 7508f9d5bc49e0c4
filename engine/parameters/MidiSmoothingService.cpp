#include "engine/parameters/MidiSmoothingService.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

MidiSmoothingService* MidiSmoothingService::getService() {
    return serviceInstance<MidiSmoothingService>();
}

void MidiSmoothingService::update() {}

void MidiSmoothingService::setDurationMs(float milliseconds) {
    durationMs = std::isnan(milliseconds) ? 0.0f : std::clamp(milliseconds, 0.0f, 4000.0f);
}

nlohmann::json MidiSmoothingService::config() {
    return {{"enabled", enabled}, {"durationMs", static_cast<double>(durationMs)}};
}

void MidiSmoothingService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    if (auto found = section.find("enabled"); found != section.end() && found->is_boolean())
        enabled = found->get<bool>();
    if (auto found = section.find("durationMs"); found != section.end() && found->is_number())
        setDurationMs(found->get<float>());
}
