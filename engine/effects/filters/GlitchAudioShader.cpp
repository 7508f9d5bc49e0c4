/*
 * Feeds nine knobs and the current audio spectrum to a displacement program. The knobs are set up
 * through the shared settings helpers, and the base's shade does the drawing. Only setUniforms
 * differs from a plain filter: it sends the knobs as the base would, then adds the spectrum as a
 * float array.
 */
#include "engine/effects/filters/GlitchAudioShader.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/generators/EffectUniforms.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

// The three noise offsets start at 0, 10 and 20, so the channels' noise fields are apart from the
// outset.
GlitchAudioSettings::GlitchAudioSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "GlitchAudio"),
      noiseScale(std::make_shared<Parameter>("Noise Scale", 2.2f, 0.0f, 10.0f, ParameterType_Float)),
      noiseXOffset(std::make_shared<Parameter>("Noise X Offset", 0.0f, -10.0f, 10.0f, ParameterType_Float)),
      noiseYOffset(std::make_shared<Parameter>("Noise Y Offset", 0.0f, -10.0f, 10.0f, ParameterType_Float)),
      audioThreshold(std::make_shared<Parameter>("Audio Threshold", 0.4f, 0.0f, 1.0f, ParameterType_Float)),
      displacementExponent(
          std::make_shared<Parameter>("Displacement Exponent", 8.0f, 1.0f, 16.0f, ParameterType_Float)),
      displacementScale(std::make_shared<Parameter>("Displacement Scale", 0.01f, 0.0f, 0.1f, ParameterType_Float)),
      noiseOffsetR(std::make_shared<Parameter>("Noise Offset R", 0.0f, 0.0f, 50.0f, ParameterType_Float)),
      noiseOffsetG(std::make_shared<Parameter>("Noise Offset G", 10.0f, 0.0f, 50.0f, ParameterType_Float)),
      noiseOffsetB(std::make_shared<Parameter>("Noise Offset B", 20.0f, 0.0f, 50.0f, ParameterType_Float)) {
    // Both lists name the same knobs in the same order, so the oscillator at index 3 drives the
    // Parameter at index 3, "Audio Threshold". A new modulated knob has to be added to both.
    listLoadAndRegister(
        *this,
        {noiseScale, noiseXOffset, noiseYOffset, audioThreshold, displacementExponent, displacementScale, noiseOffsetR,
         noiseOffsetG, noiseOffsetB},
        waveformOscillatorsFor({noiseScale, noiseXOffset, noiseYOffset, audioThreshold, displacementExponent,
                                displacementScale, noiseOffsetR, noiseOffsetG, noiseOffsetB}),
        std::move(json));
}

GlitchAudioShader::GlitchAudioShader(GlitchAudioSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Glitch Audio"}), typedSettings(settings) {}
// The base calls this only with a loaded program that is already bound, so `program` needs no
// check here.
void GlitchAudioShader::setUniforms(const ofFbo& input) {
    (void)input;
    // Overriding replaces the base's version, so the knobs have to be sent here as well.
    setParameterUniforms(*program, typedSettings->parameters);
    // Held until the upload is done, even if another source is selected meanwhile. Without a
    // source the program keeps the spectrum it last received.
    const std::shared_ptr<AudioSource> source = AudioSourceService::getService()->currentSource;
    // Uploads row 0 of the source's features; the length must agree with the size of the "audio"
    // array in the program.
    if (source) program->setUniform1fv("audio", source->features.row(0), AudioFeatures::kRowLength);
}
