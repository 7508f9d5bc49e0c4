/*
 * Builds the tile parameters and passes their current values to the program together with the
 * input frame. The shader reads the settings through typedSettings whenever setUniforms runs, and
 * limits only what it sends, so the stored values stay as they are.
 */
#include "engine/effects/filters/TileShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/filters/KaleidoscopeShader.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

TileSettings::TileSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      repeat(std::make_shared<Parameter>("repeat", 4.0f, 1.0f, 10.0f, ParameterType_Float)),
      spacing(std::make_shared<Parameter>("spacing", 5.0f, 0.0f, 50.0f, ParameterType_Float)),
      mirror(std::make_shared<Parameter>("mirror", ParameterType_Bool)) {
    // Only the two Float parameters get oscillators; "mirror" is a switch.
    listLoadAndRegister(*this, {repeat, mirror, spacing}, waveformOscillatorsFor({repeat, spacing}), std::move(json));
}

TileShader::TileShader(TileSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Tile", .sendsTime = false}), typedSettings(settings) {}

void TileShader::setUniforms(const ofFbo& input) {
    const TileSettings& s = *typedSettings;
    // A stored 12 goes out as 10 and a stored 0.5 as 1.
    program->setUniform1f("repeat", std::clamp(s.repeat->value, 1.0f, 10.0f));
    program->setUniform1f("spacing", std::clamp(s.spacing->value, 0.0f, 50.0f));
    program->setUniform1i("mirror", s.mirror->boolValue ? 1 : 0);
    bindInputOnUnitZero(*program, input);
}
