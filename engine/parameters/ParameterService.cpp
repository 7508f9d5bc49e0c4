#include "engine/parameters/ParameterService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

ParameterService* ParameterService::getService() {
    return serviceInstance<ParameterService>();
}


void ParameterService::update() {}

nlohmann::json ParameterService::config() { return nullptr; }

void ParameterService::loadConfig(const nlohmann::json&) {}
