#pragma once
// The steps every filter settings constructor shares after making its Parameters: one
// WaveformOscillator per modulated knob, the two lists, the saved JSON and registration.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

class Oscillator;
class Parameter;
class ShaderSettings;

// A new WaveformOscillator on each of `targets`, in order.
std::vector<std::shared_ptr<Oscillator>> waveformOscillatorsFor(const std::vector<std::shared_ptr<Parameter>>& targets);

// Sets the settings' Parameter and oscillator lists (their order is the order of the rows the
// user sees), loads `json` over them and registers both lists with their services.
void listLoadAndRegister(ShaderSettings& settings, std::vector<std::shared_ptr<Parameter>> parameters,
                         std::vector<std::shared_ptr<Oscillator>> oscillators, nlohmann::json json);
