#pragma once
// Crystal Kaleidoscope (ShaderType 166): the frame folded into a crystal of "Sides" mirrored
// facets, repeated outwards by "Scale", turned by "Rotation" and, at "Autorotate" turns a minute
// over time, slid by "Shift". Program "shaders/CrystalKaleidoscope".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class CrystalKaleidoscopeSettings : public ShaderSettings {
public:
    CrystalKaleidoscopeSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> scale;       // "Scale", 3, 1 to 10
    std::shared_ptr<Parameter> sides;       // "Sides", Int 3, 3 to 12
    std::shared_ptr<Parameter> rotation;    // "Rotation", 0, 0 to 2 pi
    std::shared_ptr<Parameter> autorotate;  // "Autorotate", 0, 0 to 2
    std::shared_ptr<Parameter> shift;       // "Shift", 0, -1 to 1
};

class CrystalKaleidoscopeShader : public FilterShader {
public:
    explicit CrystalKaleidoscopeShader(CrystalKaleidoscopeSettings* settings);
    ShaderType type() override { return 166; }

    CrystalKaleidoscopeSettings* typedSettings;  // owned by the base

protected:
    // "sides" as a float clamped to 3 to 12, the rest by the naming rule, then "tex" on unit 0.
    void setUniforms(const ofFbo& input) override;
};
