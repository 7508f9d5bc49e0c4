#pragma once
// Fish Eye (ShaderType 35): a lens bulge that swells the middle of the frame and squeezes
// its edges, by "Amount". Program "shaders/FishEye".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class FishEyeSettings : public ShaderSettings {
public:
    FishEyeSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;  // "Amount", 0.5, 0 to 1
};

class FishEyeShader : public FilterShader {
public:
    explicit FishEyeShader(FishEyeSettings* settings);
    ShaderType type() override { return 35; }

    FishEyeSettings* typedSettings;  // owned by the base
};
