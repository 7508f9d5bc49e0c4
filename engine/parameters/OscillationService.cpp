#include "engine/parameters/OscillationService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

OscillationService* OscillationService::getService() {
    return serviceInstance<OscillationService>();
}


void OscillationService::update() {}

nlohmann::json OscillationService::config() { return nullptr; }

void OscillationService::loadConfig(const nlohmann::json&) {}
