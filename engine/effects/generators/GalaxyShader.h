#pragma once
// Galaxy (ShaderType 19, generator index 21): a spiral star field. Program "shaders/Galaxy"; every
// listed Parameter reaches it by the naming rule ("Color Scale" as "colorScale").
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class GalaxySettings : public ShaderSettings {
public:
    GalaxySettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> colorScale;     // "Color Scale", 1, 0 to 2
    std::shared_ptr<Parameter> starCount;      // "Star Count", 1, 0 to 5
    std::shared_ptr<Parameter> moonPhase;      // "Moon Phase", 0, 0 to 1
    std::shared_ptr<Parameter> skyBrightness;  // "Sky Brightness", 1, 0 to 5
    std::shared_ptr<Parameter> galaxyScale;    // "Galaxy Scale", 1, 0.1 to 5
    std::shared_ptr<Parameter> cameraSpeed;    // "Camera Speed", 1, 0 to 5
    std::shared_ptr<WaveformOscillator> colorScaleOscillator;
    std::shared_ptr<WaveformOscillator> starCountOscillator;
    std::shared_ptr<WaveformOscillator> moonPhaseOscillator;
    std::shared_ptr<WaveformOscillator> skyBrightnessOscillator;
    std::shared_ptr<WaveformOscillator> galaxyScaleOscillator;
    std::shared_ptr<WaveformOscillator> cameraSpeedOscillator;
};

class GalaxyShader : public GeneratorShader {
public:
    explicit GalaxyShader(GalaxySettings* settings);
    ShaderType type() override { return 19; }

    GalaxySettings* typedSettings;  // owned by the base
};
