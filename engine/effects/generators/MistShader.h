#pragma once
// Mist (ShaderType 97, generator index 42): drifting layers of mist between two colours. Program
// "shaders/Mist". Its time is the kit's elapsed seconds, "v_time".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class MistSettings : public TableSettings {
public:
    MistSettings(std::string shaderId, nlohmann::json json);
};

class MistShader : public GeneratorShader {
public:
    explicit MistShader(MistSettings* settings);
    ShaderType type() override { return 97; }

    MistSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
