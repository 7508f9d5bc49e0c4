#pragma once
// Color Overlay (ShaderType 50, generator index 24): one colour laid over the frame. Program
// "shaders/SolidColor".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class SolidColorSettings : public TableSettings {
public:
    SolidColorSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class SolidColorShader : public GeneratorShader {
public:
    explicit SolidColorShader(SolidColorSettings* settings);
    ShaderType type() override { return 50; }

    SolidColorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
