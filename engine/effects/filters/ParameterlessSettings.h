#pragma once
// The settings of a filter with no knobs of its own: empty parameter and oscillator lists, so a saved
// one has an empty "param" and "osc". The base of the settings of GodRay, Wavy, OldTV, SpectrumClash
// and Diffusion.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/graph/Settings.h"

class ParameterlessSettings : public ShaderSettings {
public:
    ParameterlessSettings(std::string shaderId, nlohmann::json json, std::string name);
};
