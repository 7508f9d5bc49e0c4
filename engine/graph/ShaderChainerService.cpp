#include "engine/graph/ShaderChainerService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

ShaderChainerService* ShaderChainerService::getService() {
    return serviceInstance<ShaderChainerService>([](ShaderChainerService& service) { service.setup(); });
}

void ShaderChainerService::setup() {}

void ShaderChainerService::processFrame() {}

nlohmann::json ShaderChainerService::config() { return nullptr; }

void ShaderChainerService::loadConfig(const nlohmann::json&) {}
