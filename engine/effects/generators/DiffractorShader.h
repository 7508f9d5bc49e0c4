#pragma once
// Diffractor (ShaderType 119): light split into interfering spectral fringes. "Count" reaches
// the program as its integer value, clamped to its range.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class DiffractorSettings : public TableSettings {
public:
    DiffractorSettings(std::string shaderId, nlohmann::json json);
};

class DiffractorShader : public GeneratorShader {
public:
    explicit DiffractorShader(DiffractorSettings* settings);
    ShaderType type() override { return 119; }

    DiffractorSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
