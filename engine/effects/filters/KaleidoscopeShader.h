#pragma once
// Kaleidoscope (ShaderType 9): the frame cut into "Sides" mirrored wedges about the centre, the
// wedge's source shifted by "Frame Shift" and turned by "Rotation". Program "shaders/kaleidoscope".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class KaleidoscopeSettings : public ShaderSettings {
public:
    KaleidoscopeSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> sides;       // "Sides", Int 4, 1 to 10
    std::shared_ptr<Parameter> frameShift;  // "Frame Shift", 0.25, 0 to 1
    std::shared_ptr<Parameter> rotation;    // "Rotation", 1, 1 to 2 pi
};

class KaleidoscopeShader : public FilterShader {
public:
    explicit KaleidoscopeShader(KaleidoscopeSettings* settings);
    ShaderType type() override { return 9; }

    KaleidoscopeSettings* typedSettings;  // owned by the base

protected:
    // "sides" (a float, clamped to 1 to 10), "shift", "rotation", then "tex" again on unit 0.
    void setUniforms(const ofFbo& input) override;
};

// Binds `input` as "tex" on texture unit 0, where beginProgram pointed every sampler already.
void bindInputOnUnitZero(const ofShader& program, const ofFbo& input);
