#pragma once
// Reading the optional keys of a source's saved JSON: a key that is present with the expected JSON
// type is applied; one of another type is skipped with a log line naming the source kind and key,
// so a hand-edited workspace never stops loading over one knob.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Logging.h"

class Parameter;

namespace sourcejson {

inline bool wrongType(const char* kind, const char* key, const nlohmann::json& value) {
    logMessage("%s: saved \"%s\" is %s, not the expected type; kept the current value", kind, key, value.type_name());
    return false;
}

inline bool readNumber(const nlohmann::json& json, const char* key, float& out, const char* kind) {
    auto found = json.find(key);
    if (found == json.end()) return false;
    if (!found->is_number()) return wrongType(kind, key, *found);
    out = found->get<float>();
    return true;
}

inline bool readInt(const nlohmann::json& json, const char* key, int32_t& out, const char* kind) {
    auto found = json.find(key);
    if (found == json.end()) return false;
    if (!found->is_number()) return wrongType(kind, key, *found);
    const double value = found->get<double>();
    out = value < -2147483648.0 ? INT32_MIN : value > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(value);
    return true;
}

inline bool readBool(const nlohmann::json& json, const char* key, bool& out, const char* kind) {
    auto found = json.find(key);
    if (found == json.end()) return false;
    if (!found->is_boolean()) return wrongType(kind, key, *found);
    out = found->get<bool>();
    return true;
}

inline bool readString(const nlohmann::json& json, const char* key, std::string& out, const char* kind) {
    auto found = json.find(key);
    if (found == json.end()) return false;
    if (!found->is_string()) return wrongType(kind, key, *found);
    out = found->get<std::string>();
    return true;
}

}  // namespace sourcejson
