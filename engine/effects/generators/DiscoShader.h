#pragma once
// Disco (ShaderType 30): a dance floor of tiles lighting up in turn. Its Parameters reach the
// program under their labels' uniform names.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class DiscoSettings : public TableSettings {
public:
    DiscoSettings(std::string shaderId, nlohmann::json json, std::string name);
};

class DiscoShader : public GeneratorShader {
public:
    explicit DiscoShader(DiscoSettings* settings);
    ShaderType type() override { return 30; }

    DiscoSettings* typedSettings;  // owned by the base
};
