/*
 * Holds the two ends of a hue range and a switch for the pixels outside it, and passes them to the
 * program as two floats and two ints.
 */
#include "engine/effects/filters/ColorPassShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

ColorPassSettings::ColorPassSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      lowHue(std::make_shared<Parameter>("Low Hue", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      highHue(std::make_shared<Parameter>("High Hue", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      drawMiss(std::make_shared<Parameter>("Draw Miss", 0.0f, 0.0f, 1.0f, ParameterType_Bool)) {
    // "Draw Miss" is loaded and registered like the hues but gets no oscillator, being an on/off
    // switch.
    listLoadAndRegister(*this, {lowHue, highHue, drawMiss}, waveformOscillatorsFor({lowHue, highHue}), std::move(json));
}

ColorPassShader::ColorPassShader(ColorPassSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/ColorPass"}), typedSettings(settings) {}

void ColorPassShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ColorPassSettings& s = *typedSettings;
    program->setUniform1f("hue1", s.lowHue->value);
    program->setUniform1f("hue2", s.highHue->value);
    program->setUniform1i("invert", 0);
    // The value is stored as a float, and converting one beyond the int range is undefined in C++,
    // hence the clamp. Truncation means 0.9 still counts as 0.
    program->setUniform1i("drawMiss", clampedInt(s.drawMiss->value, INT32_MIN, INT32_MAX));
}
