/*
 * Declares the controls of a filter that redraws the picture in a limited palette, and binds them
 * to its program.
 */
#include "engine/effects/filters/RetroPCShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/parameters/Parameter.h"

RetroPCSettings::RetroPCSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "RetroPC"),
      gamma(std::make_shared<Parameter>("Gamma", 1.0f, 0.1f, 3.0f, ParameterType_Float)),
      pixelSize(std::make_shared<Parameter>("Pixel Size", 4.0f, 1.0f, 16.0f, ParameterType_Float)),
      ditherAmount(std::make_shared<Parameter>("Dither Amount", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      palette(std::make_shared<Parameter>("Palette", 0.0f, 0.0f, 7.0f, ParameterType_Int)),
      hueShift(std::make_shared<Parameter>("Hue Shift", 0.0f, -1.0f, 1.0f, ParameterType_Float)),
      saturation(std::make_shared<Parameter>("Saturation", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
    // The position in this list is the value the parameter holds: index 3 is Game Boy. The eight
    // names fill the range 0 to 7, so another palette also needs a higher maximum.
    palette->options = {"ZX Spectrum",  "CGA 0 (Cyan/Magenta)", "CGA 1 (Green/Red)", "Game Boy",
                        "Commodore 64", "Mono Green",           "Mono Amber",        "Mono White"};
    // Palette is in the first list but gets no oscillator: it is an index that picks an option,
    // not a continuous amount.
    listLoadAndRegister(*this, {gamma, pixelSize, ditherAmount, palette, hueShift, saturation},
                        waveformOscillatorsFor({gamma, pixelSize, ditherAmount, hueShift, saturation}),
                        std::move(json));
}

RetroPCShader::RetroPCShader(RetroPCSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/RetroPC"}), typedSettings(settings) {}
