#pragma once
// Chrome Grill (ShaderType 99, generator index 44): polished chrome bars that ripple. Program
// "shaders/ChromeGrill"; "Color" is a float knob, not a colour.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class ChromeGrillSettings : public TableSettings {
public:
    ChromeGrillSettings(std::string shaderId, nlohmann::json json);
};

class ChromeGrillShader : public GeneratorShader {
public:
    explicit ChromeGrillShader(ChromeGrillSettings* settings);
    ShaderType type() override { return 99; }

    ChromeGrillSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
