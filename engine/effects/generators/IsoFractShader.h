#pragma once
// Isofractal (ShaderType 91, generator index 39): an isometric fractal of stacked, folding cubes. Program
// "shaders/Isofractal". It sends no "tex", and copies each result into its own canvas when it drew elsewhere.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class IsoFractSettings : public TableSettings {
public:
    IsoFractSettings(std::string shaderId, nlohmann::json json);
};

class IsoFractShader : public GeneratorShader {
public:
    explicit IsoFractShader(IsoFractSettings* settings);
    ShaderType type() override { return 91; }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    IsoFractSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
