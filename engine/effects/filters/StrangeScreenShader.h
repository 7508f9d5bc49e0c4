#pragma once
// StrangeScreen (ShaderType 131): the picture on a wobbling screen of round cells ("Cell Count"
// across) over "Background Color". Its "time" is the seconds since the program started, so it keeps
// moving while the global time is frozen. Program "shaders/StrangeScreen"; "cellCount" as a float.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class StrangeScreenSettings : public ShaderSettings {
public:
    StrangeScreenSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> cellCount;   // "Cell Count", Int 39, 5 to 80
    std::shared_ptr<Parameter> background;  // "Background Color", colour (0.5, 0.5, 0.5, 1)
};

class StrangeScreenShader : public FilterShader {
public:
    explicit StrangeScreenShader(StrangeScreenSettings* settings);
    ShaderType type() override { return 131; }

    StrangeScreenSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
