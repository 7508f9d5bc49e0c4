#pragma once
// Glitch (ShaderType 4): blocks of the picture torn sideways and split into colour channels, the
// tear pattern jumping with time. Program "shaders/Glitch"; "Aberration" reaches it as
// "aberrationAmount". Clears twice.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class GlitchSettings : public ShaderSettings {
public:
    GlitchSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;      // "amount", 0.5, 0 to 1
    std::shared_ptr<Parameter> blockSize;   // "Block Size", 0.5, 0.01 to 2
    std::shared_ptr<Parameter> aberration;  // "Aberration", 1, 0 to 5
    std::shared_ptr<Parameter> speed;       // "Speed", 1, 0 to 5
};

class GlitchShader : public FilterShader {
public:
    explicit GlitchShader(GlitchSettings* settings);
    ShaderType type() override { return 4; }

    GlitchSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
