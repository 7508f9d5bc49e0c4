#include "engine/core/LayoutStateService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

LayoutStateService* LayoutStateService::getService() {
    return serviceInstance<LayoutStateService>();
}


void LayoutStateService::update() {}

nlohmann::json LayoutStateService::config() { return nullptr; }

void LayoutStateService::loadConfig(const nlohmann::json&) {}
