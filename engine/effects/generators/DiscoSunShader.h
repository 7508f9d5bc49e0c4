#pragma once
// DiscoSun (ShaderType 175): a mirror-ball sun throwing twisted rays. Its Parameters reach the
// program under their labels' uniform names.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class DiscoSunSettings : public TableSettings {
public:
    DiscoSunSettings(std::string shaderId, nlohmann::json json);
};

class DiscoSunShader : public GeneratorShader {
public:
    explicit DiscoSunShader(DiscoSunSettings* settings);
    ShaderType type() override { return 175; }

    DiscoSunSettings* typedSettings;  // owned by the base
};
