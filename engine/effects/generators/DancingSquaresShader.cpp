/*
 * Drives the "shaders/Dancing Squares" program with audio alone; the Parameter table is empty and
 * no setting is read.
 */
#include "engine/effects/generators/DancingSquaresShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

namespace {

const std::vector<ParameterRow> kDancingSquaresRows = {
};

}  // namespace

DancingSquaresSettings::DancingSquaresSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), kDancingSquaresRows) {}

DancingSquaresShader::DancingSquaresShader(DancingSquaresSettings* settings)
    : GeneratorShader(settings, "shaders/Dancing Squares"), typedSettings(settings) {
    // An inherited member cannot be set in the initialiser list, so it is changed here, once the
    // base is built.
    sendsInputTexture = false;
}

void DancingSquaresShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ofShader& p = *program;
    AudioFrame().upload(p);
}
