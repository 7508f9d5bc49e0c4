/*
 * Draws the Octahedron program with a single on/off switch, which setUniforms reads by its row
 * name and sends after wiping the canvas.
 */
#include "engine/effects/generators/OctahedronShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kOctahedronRows = {
    {"Enable Background", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
};

}  // namespace

OctahedronSettings::OctahedronSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kOctahedronRows, OscillatorOrder::AfterEachParameter, SettingsStart::RegisterOnly) {}

OctahedronShader::OctahedronShader(OctahedronSettings* settings)
    : GeneratorShader(settings, "shaders/Octahedron"), typedSettings(settings) {}

void OctahedronShader::setUniforms(const ofFbo& input) {
    (void)input;
    const OctahedronSettings& s = *typedSettings;
    const ofShader& p = *program;
    // The clear acts on whatever framebuffer is bound, so this method must run with the canvas
    // bound and before the draw; run later, it would erase the finished picture.
    ofClear(0, 0, 0, 0);
    p.setUniform1i("enableBackground", s.boolValue("Enable Background") ? 1 : 0);
}
