/*
 * Sets up a generator with no adjustable rows of its own, so it has no uniforms to add beyond
 * whatever the base class sends.
 */
#include "engine/effects/generators/HilbertShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"

HilbertSettings::HilbertSettings(std::string shaderId, nlohmann::json json, std::string name)
    : TableSettings(std::move(shaderId), std::move(json), std::move(name), {}) {}

HilbertShader::HilbertShader(HilbertSettings* settings)
    : GeneratorShader(settings, "shaders/Empty"), typedSettings(settings) {}

void HilbertShader::setUniforms(const ofFbo& input) {
    (void)input;
}
