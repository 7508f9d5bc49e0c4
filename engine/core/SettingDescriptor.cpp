/*
 * Keeps a setting's default behind a shared pointer to const JSON, which reads as null until one
 * is set.
 */
#include "engine/core/SettingDescriptor.h"

#include <nlohmann/json.hpp>

const nlohmann::json& SettingDescriptor::defaultValue() const {
    static const nlohmann::json null;
    return defaultJson ? *defaultJson : null;
}

void SettingDescriptor::setDefaultValue(const nlohmann::json& value) {
    defaultJson = std::make_shared<const nlohmann::json>(value);
}
