#pragma once
// Rings (ShaderType 15, generator index 17): concentric rings rippling out from the centre. Program
// "shaders/Rings".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class Parameter;

class RingsSettings : public TableSettings {
public:
    RingsSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> color;  // "Color": yellow, in no list, never saved
};

class RingsShader : public GeneratorShader {
public:
    explicit RingsShader(RingsSettings* settings);
    ShaderType type() override { return 15; }

    RingsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
