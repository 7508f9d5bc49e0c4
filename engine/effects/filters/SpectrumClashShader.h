#pragma once
// SpectrumClash (ShaderType 142): the frame in the eight-by-eight attribute cells of an old home
// computer: each cell holds two colours of the eight-colour palette, bright or not. Program
// "shaders/SpectrumClash".
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/filters/ParameterlessSettings.h"

class SpectrumClashSettings : public ParameterlessSettings {
public:
    SpectrumClashSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class SpectrumClashShader : public FilterShader {
public:
    explicit SpectrumClashShader(SpectrumClashSettings* settings);
    ShaderType type() override { return 142; }
};
