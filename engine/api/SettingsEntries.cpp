// Settings, output size and change callbacks of the flat interface.
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/ConfigService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/SettingsStore.h"
#include "engine/runtime/StepEnded.h"

namespace {
// Holds at most one live subscription, so registering again replaces the earlier callback; empty
// while no callback is set.
std::optional<observable::infinite_subscription> resolutionForwarder;

// Atomic because registration stores it on the caller's thread, while the store's observer loads
// it wherever a change is announced.
std::atomic<void (*)(const char*)> settingsChangedCallback{nullptr};
bool settingsForwarderAdded = false;

// Each string is a fresh copy that the record owns. A string field added here must also join the
// list in hlc_free_setting_schema, or it leaks.
void fillSettingInfo(HLCSettingInfo& info, const SettingDescriptor& d) {
    info.id = copyCString(d.key);
    info.section = copyCString(d.section);
    info.label = copyCString(d.label);
    info.description = copyCString(d.description);
    info.unit = copyCString(d.unit);
    info.group = copyCString(d.group);
    info.tags = copyCString(d.keywords);
    info.dependsOn = copyCString(d.dependsOn);
    info.kind = static_cast<int>(d.kind);
    info.min = d.minimum;
    info.max = d.maximum;
    info.step = d.step;
    info.decimals = d.decimals;
    const nlohmann::json& fallback = d.defaultValue();
    // JSON booleans do not count as numbers, so at most one of these two lines applies: a default
    // of true becomes 1.0, 0.5 stays 0.5, and a text default writes no number here.
    if (fallback.is_boolean()) info.defaultNumber = fallback.get<bool>() ? 1.0 : 0.0;
    if (fallback.is_number()) info.defaultNumber = fallback.get<double>();
    info.defaultString = copyCString(fallback.is_string() ? fallback.get<std::string>() : "");
    info.optionCount = static_cast<int>(d.options.size());
    // Parallel arrays: entry i of the labels belongs to entry i of the values, and optionCount is
    // the length of both.
    info.optionValues = allocateRecords<char*>(d.options.size());
    info.optionLabels = allocateRecords<char*>(d.options.size());
    for (size_t i = 0; i < d.options.size(); ++i) {
        info.optionValues[i] = copyCString(d.options[i].value);
        info.optionLabels[i] = copyCString(d.options[i].label);
    }
    info.restart = d.restartFlags;
    info.flags = d.visibility;
}
}  // namespace

HLCSettingInfo* hlc_get_setting_schema(int* count) {
    const auto& schema = SettingsStore::instance().descriptors();
    if (count) *count = static_cast<int>(schema.size());
    auto* records = allocateRecords<HLCSettingInfo>(schema.size());
    if (!records) {
        // The count was already set to the schema's size, so it goes back to 0 to keep a caller
        // from walking a null array.
        if (count) *count = 0;
        return nullptr;
    }
    for (size_t i = 0; i < schema.size(); ++i) fillSettingInfo(records[i], schema[i]);
    return records;
}

// Pass the count that hlc_get_setting_schema reported: a smaller one leaks the strings of the
// remaining records, a larger one reads past the array.
void hlc_free_setting_schema(HLCSettingInfo* schema, int count) {
    if (!schema) return;
    for (int i = 0; i < count; ++i) {
        HLCSettingInfo& info = schema[i];
        for (char* text : {info.id, info.section, info.label, info.description, info.unit, info.group, info.tags,
                           info.dependsOn, info.defaultString})
            std::free(text);
        hlc_free_string_array(info.optionValues, info.optionCount);
        hlc_free_string_array(info.optionLabels, info.optionCount);
    }
    std::free(schema);
}

double hlc_get_setting_number(const char* key) {
    if (!key) return 0.0;
    return SettingsStore::instance().numberValue(key);
}

char* hlc_get_setting_string(const char* key) {
    return copyCString(key ? SettingsStore::instance().stringValue(key) : std::string());
}

void hlc_set_setting_number(const char* key, double value) {
    if (!key) return;
    // Copied so that the task owns its key and does not depend on the caller's buffer.
    std::string id = key;
    runOnEngineThread([id, value] {
        // The store's validation turns a number into a toggle's state and refuses NaN and infinities.
        SettingsStore::instance().set(id, nlohmann::json(value));
    });
}

void hlc_set_setting_string(const char* key, const char* value) {
    if (!key || !value) return;
    std::string id = key, text = value;
    runOnEngineThread([id, text] { SettingsStore::instance().set(id, nlohmann::json(text)); });
}

void hlc_reset_settings(const char* section) {
    std::string name = section ? section : "";
    runOnEngineThread([name] { SettingsStore::instance().resetSection(name); });
}

void hlc_set_resolution(int index) {
    // With four presets, 0 to 3 pass, while -1 and 4 leave the setting as it is.
    if (index < 0 || index >= static_cast<int>(resolutionPresets.size())) return;
    // The store's observers carry the change to the layout state and on to the callbacks.
    std::string id = resolutionPresets[static_cast<size_t>(index)].name;
    runOnEngineThread([id] { SettingsStore::instance().set("output.resolution", nlohmann::json(id)); });
}

int hlc_get_output_resolution(void) { return LayoutStateService::getService()->sharedResolution.load(); }
float hlc_get_output_width(void) { return LayoutStateService::getService()->sharedWidth.load(); }
float hlc_get_output_height(void) { return LayoutStateService::getService()->sharedHeight.load(); }

// The view flag of the layout state under its JSON key; null for any other key.
static bool* layoutViewFlag(const std::string& key) {
    // The pointer leads into the service's own state, so both callers look it up and dereference
    // it inside an engine thread task.
    LayoutStateService* layout = LayoutStateService::getService();
    if (key == "stageModeEnabled") return &layout->stageModeEnabled;
    if (key == "showAudioSettings") return &layout->showAudioSettings;
    return nullptr;
}

void hlc_set_layout_flag(const char* key, bool on) {
    if (!key) return;
    postToEngineThread([name = std::string(key), on] {
        // An unknown key yields null and is ignored; an unchanged value does not mark the
        // configuration dirty.
        if (bool* flag = layoutViewFlag(name); flag && *flag != on) {
            *flag = on;
            ConfigService::getService()->markDirty();
        }
    });
}

bool hlc_get_layout_flag(const char* key) {
    if (!key) return false;
    return runOnEngineThread([name = std::string(key)] {
        const bool* flag = layoutViewFlag(name);
        return flag && *flag;
    });
}

void hlc_register_resolution_changed_callback(void (*callback)(void)) {
    // Destroying an infinite subscription does not end it, so without this call the old callback
    // would keep firing beside the new one.
    if (resolutionForwarder) resolutionForwarder->unsubscribe();  // the previous call's forwarder
    resolutionForwarder.reset();
    if (!callback) return;
    resolutionForwarder.emplace(LayoutStateService::getService()->subscribeResolutionChanged([callback] { callback(); }));
}

void hlc_register_step_ended_callback(void (*callback)(void)) { engineStepEnded.store(callback); }

void hlc_register_settings_changed_callback(void (*callback)(const char* settingId)) {
    // Stored before the early return, so later calls swap the callback, or silence it with null,
    // while the single store subscription stays. Subscribing each time would report every change
    // more than once.
    settingsChangedCallback = callback;
    if (settingsForwarderAdded) return;
    settingsForwarderAdded = true;
    SettingsStore::instance().subscribe([](const std::string& key) {
        // Loaded once, so the pointer tested is the pointer called even if another registration
        // comes in between. The text belongs to the store's key, so a callback that keeps it must
        // copy it.
        if (auto current = settingsChangedCallback.load()) current(key.c_str());
    });
}
