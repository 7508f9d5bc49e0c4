/*
 * Runs the "shaders/CloudyTunnel" program on elapsed time alone; no setting is read when the
 * uniforms are sent.
 */
#include "engine/effects/generators/CloudyTunnelShader.h"

#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {

// Left empty on purpose of the constructor below, which still needs a table to pass to
// TableSettings.
const std::vector<ParameterRow> kCloudyTunnelRows = {
};

}  // namespace

CloudyTunnelSettings::CloudyTunnelSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "CloudyTunnel", kCloudyTunnelRows) {}

CloudyTunnelShader::CloudyTunnelShader(CloudyTunnelSettings* settings)
    : GeneratorShader(settings, "shaders/CloudyTunnel"), typedSettings(settings) {}

void CloudyTunnelShader::setUniforms(const ofFbo& input) {
    (void)input;
    const ofShader& p = *program;
    p.setUniform1f("time", ofGetElapsedTimef());
}
