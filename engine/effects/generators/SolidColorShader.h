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
    // As the generator of a shader source the frame under the colour is the source's own last
    // frame, so "Alpha" would compound frame after frame and an alpha of 0 would keep the layer
    // empty for good. Alone, the colour is drawn at "Alpha" over every pixel; "Mix" and "Color
    // Transparent Pixels", which have no frame to work on, are hidden.
    void drawsAlone();

    SolidColorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;

private:
    bool isAlone = false;
};
