#include "engine/library/StrandService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

StrandService* StrandService::getService() {
    return serviceInstance<StrandService>();
}

void StrandService::setup() {}

void StrandService::update() {}

nlohmann::json StrandService::config() { return nullptr; }

void StrandService::loadConfig(const nlohmann::json&) {}
