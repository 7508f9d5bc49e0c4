#pragma once
// Gyroids (ShaderType 69, generator index 30): a ray-marched gyroid lattice with soft occlusion. Program
// "shaders/Gyroids".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class GyroidsSettings : public TableSettings {
public:
    GyroidsSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class GyroidsShader : public GeneratorShader {
public:
    explicit GyroidsShader(GyroidsSettings* settings);
    ShaderType type() override { return 69; }

    GyroidsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
