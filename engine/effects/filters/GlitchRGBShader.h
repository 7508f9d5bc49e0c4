#pragma once
// Glitch RGB (ShaderType 95): the red and blue channels torn sideways by rows, each row's tear
// read from the library texture "Gravel Path" (sampler "tex2", unit 8) as it scrolls at "Speed",
// "Amplitude" wide. Program "shaders/Glitch RGB".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class GlitchRGBSettings : public ShaderSettings {
public:
    // Always named "GlitchRGB".
    GlitchRGBSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> amplitude;   // "Amplitude", 0.1, 0 to 1
    std::shared_ptr<Parameter> speed;       // "Speed", 0.1, 0 to 1
    std::shared_ptr<Parameter> texture;     // "Texture", 0, 0 to 1000: index into textureNames
    std::vector<std::string> textureNames;  // the library's names, filled by the effect
};

class GlitchRGBShader : public FilterShader {
public:
    explicit GlitchRGBShader(GlitchRGBSettings* settings);
    ShaderType type() override { return 95; }
    // Loads the program and chooses the library texture "Gravel Path" again, refilling the names.
    void setup() override;

    GlitchRGBSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
