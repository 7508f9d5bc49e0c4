#pragma once
// StrawberryWine (ShaderType 143): a rosé grade: colours washed out by "Color Desaturation", the
// channels blended into each other by "Channel Mix" and the reds lifted by "Red Intensity". Program
// "shaders/StrawberryWine".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class StrawberryWineSettings : public ShaderSettings {
public:
    StrawberryWineSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> colorDesaturation;  // "Color Desaturation", 0.5, 0 to 1
    std::shared_ptr<Parameter> channelMix;         // "Channel Mix", 0.5, 0 to 1
    std::shared_ptr<Parameter> redIntensity;       // "Red Intensity", 1, 0 to 2
};

class StrawberryWineShader : public FilterShader {
public:
    explicit StrawberryWineShader(StrawberryWineSettings* settings);
    ShaderType type() override { return 143; }

    StrawberryWineSettings* typedSettings;  // owned by the base
};
