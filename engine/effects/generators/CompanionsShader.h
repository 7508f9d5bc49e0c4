#pragma once
// Companions (ShaderType 132): two glowing bodies circling in a warped nebula, seen through a
// focus pull. Its "time" is the engine's elapsed seconds (it moves while the global time is frozen);
// "Octaves" reaches the loop of the program clamped to its range.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CompanionsSettings : public TableSettings {
public:
    CompanionsSettings(std::string shaderId, nlohmann::json json);
};

class CompanionsShader : public GeneratorShader {
public:
    explicit CompanionsShader(CompanionsSettings* settings);
    ShaderType type() override { return 132; }

    CompanionsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
