#pragma once
// OldTV (ShaderType 86): the frame on a worn cathode-ray set: a curved screen with dark
// corners, scan lines, rolling bands, noise and slight colour fringes. Program "shaders/OldTV".
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/filters/ParameterlessSettings.h"

class OldTVSettings : public ParameterlessSettings {
public:
    // Always named "OldTV".
    OldTVSettings(std::string shaderId, nlohmann::json json);
};

class OldTVShader : public FilterShader {
public:
    explicit OldTVShader(OldTVSettings* settings);
    ShaderType type() override { return 86; }
};
