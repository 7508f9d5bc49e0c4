#pragma once
// Psycurves (ShaderType 36, generator index 5): turning moire curves in cycling colour. Program
// "shaders/Psycurves".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class Parameter;

class PsycurvesSettings : public TableSettings {
public:
    PsycurvesSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> colorCycle;  // "Color Cycle": white, in no list, never saved
};

class PsycurvesShader : public GeneratorShader {
public:
    explicit PsycurvesShader(PsycurvesSettings* settings);
    ShaderType type() override { return 36; }

    PsycurvesSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
