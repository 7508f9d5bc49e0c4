#include "engine/parameters/MidiService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

MidiService* MidiService::getService() {
    return serviceInstance<MidiService>();
}


void MidiService::update() {}

nlohmann::json MidiService::config() { return nullptr; }

void MidiService::loadConfig(const nlohmann::json&) {}
