#pragma once
// Hilbert (ShaderType 48, generator index 23): a Hilbert curve drawn by a travelling light. Program
// "shaders/Empty". The program path is "shaders/Empty", not the class stem.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class HilbertSettings : public TableSettings {
public:
    HilbertSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class HilbertShader : public GeneratorShader {
public:
    explicit HilbertShader(HilbertSettings* settings);
    ShaderType type() override { return 48; }

    HilbertSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
