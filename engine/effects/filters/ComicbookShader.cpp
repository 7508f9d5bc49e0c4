/*
 * Declares the six sliders of the ink-and-flat-colour look and names the program that draws it. No
 * uniform is set by hand: the base sends each Parameter under a name derived from its own.
 */
#include "engine/effects/filters/ComicbookShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

// The quoted names do double duty, as labels of the Parameters and as the source of the uniform
// names, so a change to one must be matched in the shader program.
ComicbookSettings::ComicbookSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Comicbook"),
      edgeThreshold(std::make_shared<Parameter>("Edge Threshold", 0.8f, 0.0f, 1.0f, ParameterType_Float)),
      edgeWidth(std::make_shared<Parameter>("Edge Width", 1.0f, 0.5f, 5.0f, ParameterType_Float)),
      edgeSoftness(std::make_shared<Parameter>("Edge Softness", 0.0f, 0.0f, 0.3f, ParameterType_Float)),
      saturation(std::make_shared<Parameter>("Saturation", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      posterize(std::make_shared<Parameter>("Posterize", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      colorBleed(std::make_shared<Parameter>("Color Bleed", 0.0f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(
        *this, {edgeThreshold, edgeWidth, edgeSoftness, saturation, posterize, colorBleed},
        waveformOscillatorsFor({edgeThreshold, edgeWidth, edgeSoftness, saturation, posterize, colorBleed}),
        std::move(json));
}

ComicbookShader::ComicbookShader(ComicbookSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Comicbook"}), typedSettings(settings) {}
