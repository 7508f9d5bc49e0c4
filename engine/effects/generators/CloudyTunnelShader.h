#pragma once
// CloudyTunnel (ShaderType 135): a flight down a tunnel of cloud. No Parameters; its "time" is the
// engine's elapsed seconds, so "Time Speed" and a frozen global time leave it moving.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

class CloudyTunnelSettings : public TableSettings {
public:
    CloudyTunnelSettings(std::string shaderId, nlohmann::json json);
};

class CloudyTunnelShader : public GeneratorShader {
public:
    explicit CloudyTunnelShader(CloudyTunnelSettings* settings);
    ShaderType type() override { return 135; }

    CloudyTunnelSettings* typedSettings;  // owned by the base

protected:
    void setUniforms(const ofFbo& input) override;
};
