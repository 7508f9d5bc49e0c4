/*
 * Holds the tail end of a filter settings constructor: making oscillators for the chosen
 * Parameters, then listing, loading and registering them.
 */
#include "engine/effects/filters/FilterSettings.h"

#include <nlohmann/json.hpp>

#include "engine/graph/Settings.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

std::vector<std::shared_ptr<Oscillator>> waveformOscillatorsFor(
    const std::vector<std::shared_ptr<Parameter>>& targets) {
    std::vector<std::shared_ptr<Oscillator>> oscillators;
    oscillators.reserve(targets.size());
    for (const auto& target : targets) oscillators.push_back(std::make_shared<WaveformOscillator>(target));
    return oscillators;
}

void listLoadAndRegister(ShaderSettings& settings, std::vector<std::shared_ptr<Parameter>> parameters,
                         std::vector<std::shared_ptr<Oscillator>> oscillators, nlohmann::json json) {
    // The order matters: load works on lists already in place, and registration comes last, once
    // the saved values have been applied.
    settings.parameters = std::move(parameters);
    settings.oscillators = std::move(oscillators);
    settings.load(std::move(json));
    settings.registerParameters();
}
