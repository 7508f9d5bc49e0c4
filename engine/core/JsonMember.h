#pragma once
// Reading members of workspace sections the way their loaders expect.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

// The member `key` of `object`, or a null value when it is absent, so that a typed read of a missing
// member fails with nlohmann's type error ("type must be ..., but is null"). A non-object raises the
// type error "cannot use operator[] with a string argument with <type>".
const nlohmann::json& jsonMember(const nlohmann::json& object, const std::string& key);

// A stored number read as a 32-bit integer, its fraction dropped (a boolean reads as 0 or 1). Any
// other JSON type raises the library's type error. A number no 32-bit integer can hold is an
// unknown value: the result is `outOfRange`, with a log line naming `what`.
int32_t jsonInt32(const nlohmann::json& value, const char* what, int32_t outOfRange);

// A stored number read as a 32-bit float (a boolean reads as 0 or 1); any other JSON type raises the
// library's type error. A number no float can hold gives `outOfRange`, with a log line naming `what`.
float jsonFloat32(const nlohmann::json& value, const char* what, float outOfRange);
