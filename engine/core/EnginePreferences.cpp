/*
 * Runs the start-up sequence: read the preferences, load the default workspace, apply the
 * settings, then listen for changes. If the store is not loaded by then, its current values are
 * written out and it is marked as loaded.
 */
#include "engine/core/EnginePreferences.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/ConfigService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/SettingsSchema.h"
#include "engine/core/SettingsStore.h"

namespace {
// Matches by prefix including the dot, so "audio.x" counts but "audio" alone does not; the graph
// key must match in full.
bool isEngineSetting(const std::string& key) {
    for (const char* prefix : {"output.", "audio.", "midi.", "performance."})
        if (key.starts_with(prefix)) return true;
    return key == "graph.clearOnDisconnect";
}
}  // namespace

void EnginePreferences::setup() {
    SettingsStore& store = SettingsStore::instance();
    ConfigService* config = ConfigService::getService();
    if (store.load(ConfigService::userDataFolder() + "/preferences.json")) config->applySettings();
    config->loadDefault();
    if (!store.isLoaded()) {
        migrateLegacySettings();
        store.save();
        store.setLoaded(true);
    }
    config->applySettings();
    // Subscribing last means that values set during start-up do not trigger this listener.
    store.subscribe([](const std::string& key) {
        if (isEngineSetting(key)) ConfigService::getService()->applySettings();
    });
}

void EnginePreferences::migrateLegacySettings() {
    SettingsStore& store = SettingsStore::instance();
    int index = -1;  // LAYOUT-PENDING
    if (index >= 0 && index < static_cast<int>(resolutionPresetNames.size()))
        store.set("output.resolution", std::string(resolutionPresetNames[index]));
}
