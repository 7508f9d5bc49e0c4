#include "engine/parameters/MidiSmoothingService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

MidiSmoothingService* MidiSmoothingService::getService() {
    return serviceInstance<MidiSmoothingService>();
}


void MidiSmoothingService::update() {}

nlohmann::json MidiSmoothingService::config() { return nullptr; }

void MidiSmoothingService::loadConfig(const nlohmann::json&) {}
