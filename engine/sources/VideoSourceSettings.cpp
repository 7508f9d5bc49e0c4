/*
 * Creates the parameters common to video sources with their defaults and ranges, then applies a
 * saved config over them.
 */
#include "engine/sources/VideoSourceSettings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/parameters/Parameter.h"

VideoSourceSettings::VideoSourceSettings(const std::string& id, nlohmann::json config)
    : width(std::make_shared<Parameter>("width", 720.0f, 100.0f, 2000.0f, ParameterType_Float)),
      height(std::make_shared<Parameter>("height", 480.0f, 100.0f, 2000.0f, ParameterType_Float)),
      start(std::make_shared<Parameter>("start", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      end(std::make_shared<Parameter>("end", 1.0f, 0.0f, 1.0f, ParameterType_Float)),
      selector(std::make_shared<Parameter>("Selector", 0.0f, 0.0f, 1.0f, ParameterType_Int)) {
    (void)id;
    // The list is filled before load runs; selector is left out of it on purpose of staying a
    // plain member.
    parameters = {width, height, start, end};
    load(std::move(config));
}

std::shared_ptr<VideoSourceSettings> makeVideoSourceSettings() {
    // A JSON number is not an object, so load leaves the defaults in place.
    return std::make_shared<VideoSourceSettings>(generateId(), nlohmann::json(0));
}
