#pragma once
// One application setting as the settings dialog shows it and the settings store validates it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

enum class SettingKind : int32_t {
    Toggle = 0,   // boolean; a number counts as true when not 0
    Integer = 1,  // clamped to [minimum, maximum], rounded half away from zero
    Number = 2,   // clamped to [minimum, maximum]
    Choice = 3,   // one of the options' values
    Text = 4,     // any string
    Folder = 5,   // any string (a folder path)
    Action = 6,   // carries no value; the user interface runs a command
};

struct SettingOption {
    std::string value;  // what is stored
    std::string label;  // what the dialog shows
};

// Bits of SettingDescriptor::restartFlags.
constexpr int32_t SettingNeedsRestart = 2;
// Bits of SettingDescriptor::visibility.
constexpr int32_t SettingListedInDialog = 2;

struct SettingDescriptor {
    std::string key;  // dotted, unique, e.g. "output.frameRate"
    std::string section;
    std::string label;
    std::string description;
    std::string unit;
    std::string group;
    std::string keywords;   // blank-separated extra search words
    std::string dependsOn;  // empty, a toggle's key, or "key=value"
    SettingKind kind = SettingKind::Toggle;
    double minimum = 0;
    double maximum = 1;
    double step = 0;
    int32_t decimals = 0;
    std::vector<SettingOption> options;
    int32_t restartFlags = 0;
    int32_t visibility = 3;

    // The value the setting has when none is stored (null for actions).
    const nlohmann::json& defaultValue() const;
    void setDefaultValue(const nlohmann::json& value);

private:
    // Shared and immutable once the schema is built, so descriptors copy cheaply.
    std::shared_ptr<const nlohmann::json> defaultJson;
};
