/*
 * Supplies a cell-screen filter with a count and a colour, and keeps its own clock: the base is
 * told not to send time, and setUniforms() sends it instead.
 */
#include "engine/effects/filters/StrangeScreenShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

StrangeScreenSettings::StrangeScreenSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      cellCount(std::make_shared<Parameter>("Cell Count", 39.0f, 5.0f, 80.0f, ParameterType_Int)),
      background(std::make_shared<Parameter>("Background Color", ParameterType_Color)) {
    // The default colour is set before the load so that a saved colour can replace it; set
    // afterwards, it would overwrite the saved one.
    background->setColor(0.5f, 0.5f, 0.5f, 1.0f);
    listLoadAndRegister(*this, {cellCount, background}, waveformOscillatorsFor({cellCount}), std::move(json));
}

StrangeScreenShader::StrangeScreenShader(StrangeScreenSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/StrangeScreen", .sendsTime = false}), typedSettings(settings) {}

void StrangeScreenShader::setUniforms(const ofFbo& input) {
    (void)input;
    const StrangeScreenSettings& s = *typedSettings;
    // The uniform is a float, so value is read here and not intValue: 39 is sent as 39.0.
    program->setUniform1f("cellCount", s.cellCount->value);
    setColorUniform(*program, "backgroundColor", *s.background);
    program->setUniform1f("time", ofGetElapsedTimef());
}
