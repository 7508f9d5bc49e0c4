/*
 * Finds a JSON object's member without inserting absent keys.
 */
#include "engine/parameters/JsonMember.h"

#include <nlohmann/json.hpp>

const nlohmann::json& jsonMember(const nlohmann::json& object, const std::string& key) {
    // Static, since the returned reference must outlive the call; a found member lives only within
    // `object`.
    static const nlohmann::json missing;
    if (!object.is_object()) {
        throw nlohmann::json::type_error::create(
            305, "cannot use operator[] with a string argument with " + std::string(object.type_name()), &object);
    }
    auto found = object.find(key);
    return found == object.end() ? missing : *found;
}
