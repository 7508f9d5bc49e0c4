/*
 * Uploads nine table-driven Parameters to the "shaders/Warp" program, joining the two direction
 * axes into one vector. The colour map is a choice from a named list, so its row has no oscillator
 * while the other eight do.
 */
#include "engine/effects/generators/WarpShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const std::vector<ParameterRow> kWarpRows = {
    {"Amount", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Noise Scale", ParameterType_Float, 1.0f, 0.1f, 10.0f, true},
    {"Warp Speed", ParameterType_Float, 1.0f, 0.0f, 5.0f, true},
    {"Color Offset", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Complexity", ParameterType_Float, 3.0f, 1.0f, 6.0f, true},
    {"Direction X", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Direction Y", ParameterType_Float, 0.0f, -1.0f, 1.0f, true},
    {"Colormap Type", ParameterType_Int, 0.0f, 0.0f, 3.0f, false},
    {"Edge Softness", ParameterType_Float, 1.0f, 0.1f, 5.0f, true},
};

}  // namespace

WarpSettings::WarpSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kWarpRows) {
    // The base constructor has to run first, since it makes the Parameter that is looked up here.
    // The four names line up with the row's range 0..3, so value 2 is "Gray"; a new name needs a
    // higher maximum as well.
    parameter("Colormap Type").options = {"Default", "Rainbow", "Gray", "Fire"};
}

WarpShader::WarpShader(WarpSettings* settings)
    : GeneratorShader(settings, "shaders/Warp"), typedSettings(settings) {}

void WarpShader::setUniforms(const ofFbo& input) {
    (void)input;
    const WarpSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("amount", s.value("Amount"));
    p.setUniform1f("noiseScale", s.value("Noise Scale"));
    p.setUniform1f("warpSpeed", s.value("Warp Speed"));
    p.setUniform1f("colorOffset", s.value("Color Offset"));
    // Kept within 1..6 with its fraction, so 3.5 stays 3.5.
    p.setUniform1f("complexity", s.clampedValue("Complexity"));
    p.setUniform2f("direction", s.value("Direction X"), s.value("Direction Y"));
    // Kept within 0..3, so the program gets an index that has a name in the options.
    p.setUniform1i("colormapType", s.clampedInt("Colormap Type"));
    p.setUniform1f("edgeSoftness", s.value("Edge Softness"));
}
