/*
 * Gives a filter without knobs the usual listing, loading and registering, with both lists empty.
 */
#include "engine/effects/filters/ParameterlessSettings.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"

ParameterlessSettings::ParameterlessSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)) {
    listLoadAndRegister(*this, {}, {}, std::move(json));
}
