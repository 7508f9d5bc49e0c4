/*
 * Sends the current spectrum row to its program and nothing else; the settings have no parameter
 * table and derive from ShaderSettings directly.
 */
#include "engine/effects/generators/AudioMountainsShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioFrame.h"
#include "engine/kit/ofShader.h"

AudioMountainsSettings::AudioMountainsSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)) {}

AudioMountainsShader::AudioMountainsShader(AudioMountainsSettings* settings)
    : GeneratorShader(settings, "shaders/AudioMountains"), typedSettings(settings) {
    // Set once at construction, to tell the base that this program takes no input texture.
    sendsInputTexture = false;
}

void AudioMountainsShader::setUniforms(const ofFbo& input) {
    (void)input;
    AudioFrame().upload(*program);
}
