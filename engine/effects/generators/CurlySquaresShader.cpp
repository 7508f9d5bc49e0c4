/*
 * Sends one colour and four float knobs to the "shaders/CurlySquares" program. Each row is flagged
 * false, so the table asks for no oscillators, and the caller supplies the settings' name.
 */
#include "engine/effects/generators/CurlySquaresShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kCurlySquaresRows = {
    {"Color", ParameterType_Float, 1.0f, -1.0f, 2.0f, false},
    {"Size", ParameterType_Float, 1.0f, 0.0f, 2.0f, false},
    {"Delta", ParameterType_Float, 1.0f, 0.0f, 2.0f, false},
    {"Beta", ParameterType_Float, 1.0f, 0.0f, 2.0f, false},
    {"Gamma", ParameterType_Float, 4.0f, 0.0f, 20.0f, false},
};

}  // namespace

CurlySquaresSettings::CurlySquaresSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kCurlySquaresRows) {}

CurlySquaresShader::CurlySquaresShader(CurlySquaresSettings* settings)
    : GeneratorShader(settings, "shaders/CurlySquares"), typedSettings(settings) {}

void CurlySquaresShader::setUniforms(const ofFbo& input) {
    (void)input;
    const TableSettings& s = *typedSettings;
    const ofShader& p = *program;
    // "Color" is a Float Parameter: its slider lifts or darkens its RGBA colour.
    const auto c = s.colorLiftedByValue("Color");
    // Alpha is dropped; the program gets the lifted red, green and blue only.
    p.setUniform3f("color", c[0], c[1], c[2]);
    p.setUniform1f("size", s.value("Size"));
    // The label and the uniform differ: "Delta" feeds "alpha". Renaming either to match the other
    // breaks the lookup or the upload unless the table or the program changes too.
    p.setUniform1f("alpha", s.value("Delta"));
    p.setUniform1f("beta", s.value("Beta"));
    p.setUniform1f("gamma", s.value("Gamma"));
}
