#include "engine/graph/ShaderChainerService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"

ShaderChainerService* ShaderChainerService::getService() {
    return serviceInstance<ShaderChainerService>([](ShaderChainerService& service) { service.setup(); });
}

void ShaderChainerService::setup() {}

void ShaderChainerService::processFrame() {}

// Nodes arrive with the render graph; until then no id names one.
std::shared_ptr<Connectable> ShaderChainerService::shaderForId(const std::string&) { return nullptr; }

std::shared_ptr<Shader> ShaderChainerService::makeShader(ShaderType type, std::string shaderId, nlohmann::json config) {
    return makeEffect(type, std::move(shaderId), std::move(config));
}

nlohmann::json ShaderChainerService::config() { return nullptr; }

void ShaderChainerService::loadConfig(const nlohmann::json&) {}
