/*
 * Supplies only the name "OldTV" and the program path; the base classes do the rest.
 */
#include "engine/effects/filters/OldTVShader.h"

#include <nlohmann/json.hpp>

OldTVSettings::OldTVSettings(std::string shaderId, nlohmann::json json)
    : ParameterlessSettings(std::move(shaderId), std::move(json), "OldTV") {}

OldTVShader::OldTVShader(OldTVSettings* settings) : FilterShader(settings, {.programPath = "shaders/OldTV"}) {}
