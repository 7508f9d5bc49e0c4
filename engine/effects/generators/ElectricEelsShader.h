#pragma once
// ElectricEels (ShaderType 147): glowing eels coiling through fog around an orb. "Layer Count" and
// "Repetition" are loop bounds of the program and reach it clamped to their ranges.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class ElectricEelsSettings : public TableSettings {
public:
    ElectricEelsSettings(std::string shaderId, nlohmann::json json);
};

class ElectricEelsShader : public GeneratorShader {
public:
    explicit ElectricEelsShader(ElectricEelsSettings* settings);
    ShaderType type() override { return 147; }

    ElectricEelsSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
