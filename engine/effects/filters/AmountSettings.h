#pragma once
// The settings of a filter whose one knob is "Amount" (Float 0, 0 to 1, with an oscillator), under a
// fixed settings name: the base of DarkenSettings and LightenSettings.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class AmountSettings : public ShaderSettings {
public:
    AmountSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> amount;  // "Amount", 0, 0 to 1
    std::shared_ptr<WaveformOscillator> amountOscillator;
};
