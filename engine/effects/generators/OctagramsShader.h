#pragma once
// Octagrams (ShaderType 114, generator index 57): glowing eight-pointed star frames flying past. Program
// "shaders/Octagrams".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class OctagramsSettings : public TableSettings {
public:
    OctagramsSettings(std::string shaderId, nlohmann::json json);
};

class OctagramsShader : public GeneratorShader {
public:
    explicit OctagramsShader(OctagramsSettings* settings);
    ShaderType type() override { return 114; }

    OctagramsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
