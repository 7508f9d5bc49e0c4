/*
 * Builds the parameters of the tripled picture, sends them to the program and can lay the plain
 * input on top. The work is split over two hooks: setUniforms feeds the program, while
 * drawAfterProgram adds the untouched frame, a choice the program is never told about. Both read
 * the same settings object.
 */
#include "engine/effects/filters/TripleShader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

TripleSettings::TripleSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      xShift(std::make_shared<Parameter>("X Shift", 0.4f, -2.0f, 2.0f, ParameterType_Float)),
      yShift(std::make_shared<Parameter>("Y Shift", 0.0f, -2.0f, 2.0f, ParameterType_Float)),
      showOriginal(std::make_shared<Parameter>("Show Original", 0.0f, ParameterType_Bool)),
      showLeft(std::make_shared<Parameter>("Show Left", 1.0f, ParameterType_Bool)),
      showRight(std::make_shared<Parameter>("Show Right", 1.0f, ParameterType_Bool)),
      showCenter(std::make_shared<Parameter>("Show Center", 0.0f, ParameterType_Bool)),
      blendMode(std::make_shared<Parameter>("Blend Mode", 1.0f, 0.0f, 13.0f, ParameterType_Float)) {
    // Oscillators go to the placement values alone; the switches and "Blend Mode" are listed and
    // loaded without one.
    listLoadAndRegister(*this, {scale, xShift, yShift, showOriginal, showLeft, showRight, showCenter, blendMode},
                        waveformOscillatorsFor({scale, xShift, yShift}), std::move(json));
}

TripleShader::TripleShader(TripleSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Triple", .clearsTwice = true}), typedSettings(settings) {}

void TripleShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TripleSettings& s = *typedSettings;
    // Scale and shifts are sent as stored, with no clamp.
    program->setUniform1f("scale", s.scale->value);
    program->setUniform1f("xShift", s.xShift->value);
    program->setUniform1f("yShift", s.yShift->value);
    program->setUniform1i("drawLeft", s.showLeft->boolValue ? 1 : 0);
    // The mode is a Float parameter but is read through intValue and held to 0 to 13, so 20 is
    // sent as 13 and -1 as 0.
    program->setUniform1i("blendMode", std::clamp(s.blendMode->intValue, 0, 13));
    program->setUniform1i("drawRight", s.showRight->boolValue ? 1 : 0);
    program->setUniform1i("drawCenter", s.showCenter->boolValue ? 1 : 0);
}

void TripleShader::drawAfterProgram(const ofFbo& input) {
    // This cannot be a uniform, since setUniforms does not send the switch.
    if (typedSettings->showOriginal->boolValue) input.draw(0, 0);
}
