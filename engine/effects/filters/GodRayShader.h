#pragma once
// GodRay (ShaderType 137): light streams out from the bright parts of the frame towards the
// viewer, in rays from the centre. Program "shaders/GodRay".
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/filters/ParameterlessSettings.h"

class GodRaySettings : public ParameterlessSettings {
public:
    // Always named "GodRay".
    GodRaySettings(std::string shaderId, nlohmann::json json);
};

class GodRayShader : public FilterShader {
public:
    explicit GodRayShader(GodRaySettings* settings);
    ShaderType type() override { return 137; }
};
