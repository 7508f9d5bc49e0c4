#pragma once
// Glowing Rings (ShaderType 96, generator index 41): glowing rings that breathe outward from the centre.
// Program "shaders/WelcomeRings".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class Parameter;

class WelcomeRingsSettings : public TableSettings {
public:
    WelcomeRingsSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> palette;  // "Palette": 0, in no list, never saved
};

class WelcomeRingsShader : public GeneratorShader {
public:
    explicit WelcomeRingsShader(WelcomeRingsSettings* settings);
    ShaderType type() override { return 96; }

    WelcomeRingsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
