/*
 * Feeds three float knobs to the "shaders/Breathe" program. The row table gives the settings their
 * Parameters, and setUniforms looks them up again by label, so a label changed in one place must
 * change in the other; the compiler does not catch a mismatch.
 */
#include "engine/effects/generators/BreatheShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kBreatheRows = {
    {"Zoom", ParameterType_Float, 1.0f, 0.1f, 2.0f, true},
    {"Warp Speed", ParameterType_Float, 1.0f, 0.1f, 30.0f, true},
    {"Color Shift", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
};

}  // namespace

BreatheSettings::BreatheSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "Breathe", kBreatheRows,
                    OscillatorOrder::AfterAllParameters) {}

// The base and typedSettings share one settings pointer, so nothing here may delete it.
BreatheShader::BreatheShader(BreatheSettings* settings)
    : GeneratorShader(settings, "shaders/Breathe"), typedSettings(settings) {}

void BreatheShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("pulseIntensity", s.value("Zoom"));
    p.setUniform1f("warpSpeed", s.value("Warp Speed"));
    p.setUniform1f("colorShift", s.value("Color Shift"));
}
