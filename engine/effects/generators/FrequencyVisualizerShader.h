#pragma once
// Frequency Visualizer (ShaderType 46): spectrum bars rising from a horizon, mirrored about the
// vertical centre line (the input's left half is drawn, then the same half mirrored on the right).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class FrequencyVisualizerSettings : public TableSettings {
public:
    FrequencyVisualizerSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class FrequencyVisualizerShader : public GeneratorShader {
public:
    explicit FrequencyVisualizerShader(FrequencyVisualizerSettings* settings);
    ShaderType type() override { return 46; }

    FrequencyVisualizerSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    void drawInput(const ofFbo& input) override;
};
