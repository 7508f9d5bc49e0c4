#pragma once
// Wavy (ShaderType 133): the frame hangs like a flag, its rows and columns waving in time.
// Program "shaders/Wavy".
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/filters/ParameterlessSettings.h"

class WavySettings : public ParameterlessSettings {
public:
    WavySettings(std::string shaderId, nlohmann::json json, std::string name);
};

class WavyShader : public FilterShader {
public:
    explicit WavyShader(WavySettings* settings);
    ShaderType type() override { return 133; }
};
