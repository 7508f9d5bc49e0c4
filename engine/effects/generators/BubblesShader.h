#pragma once
// Bubbles (ShaderType 148, generator index 79): soap bubbles drifting through layers of depth.
// Program "shaders/Bubbles"; "Max Iterations" (an Int with its own oscillator) is sent as a float.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class BubblesSettings : public TableSettings {
public:
    BubblesSettings(std::string shaderId, nlohmann::json json);
};

class BubblesShader : public GeneratorShader {
public:
    explicit BubblesShader(BubblesSettings* settings);
    ShaderType type() override { return 148; }

    BubblesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
