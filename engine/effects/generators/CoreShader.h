#pragma once
// Core (ShaderType 83): a ring of shapes turning about a glowing core. "Rotation Offset" leads the
// list though it is made last; "Count" is a loop bound, clamped to its range. The pass sets the draw
// colour to transparent black right after binding the program and leaves it so.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CoreSettings : public TableSettings {
public:
    CoreSettings(std::string shaderId, nlohmann::json json);
};

class CoreShader : public GeneratorShader {
public:
    explicit CoreShader(CoreSettings* settings);
    ShaderType type() override { return 83; }

    CoreSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
    void programBound(const ofFbo& input) override;
    void drawInput(const ofFbo& input) override;
};
