/*
 * Clears the canvas to opaque black, then feeds the "shaders/CyberWarehouse" program five float
 * knobs. The clear sits in the beginCanvas override and the uploads in setUniforms, both called by
 * the base during its pass.
 */
#include "engine/effects/generators/CyberWarehouseShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kCyberWarehouseRows = {
    {"Speed", ParameterType_Float, 1.0f, 0.0f, 3.0f, true},
    {"Zoom", ParameterType_Float, 1.0f, 0.1f, 5.0f, true},
    {"Color R", ParameterType_Float, 0.26f, 0.0f, 1.0f, true},
    {"Color G", ParameterType_Float, 0.4f, 0.0f, 1.0f, true},
    {"Color B", ParameterType_Float, 0.6f, 0.0f, 1.0f, true},
};

}  // namespace

CyberWarehouseSettings::CyberWarehouseSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kCyberWarehouseRows,
                    OscillatorOrder::AfterAllParameters) {}

CyberWarehouseShader::CyberWarehouseShader(CyberWarehouseSettings* settings)
    : GeneratorShader(settings, "shaders/CyberWarehouse"), typedSettings(settings) {}

void CyberWarehouseShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    p.setUniform1f("speed", s.value("Speed"));
    p.setUniform1f("zoom", s.value("Zoom"));
    // The colour goes out as three separate floats rather than one vec3, so the program must
    // declare three uniforms.
    p.setUniform1f("colorR", s.value("Color R"));
    p.setUniform1f("colorG", s.value("Color G"));
    p.setUniform1f("colorB", s.value("Color B"));
}

void CyberWarehouseShader::beginCanvas(const ofFbo& input) {
    (void)input;
    // Channels run from 0 to 255, so the last value means full alpha: pixels the program leaves
    // untouched stay solid black, not see-through.
    ofClear(0, 0, 0, 255);
}
