/*
 * Puts saved preferences into effect at start: the settings file is loaded first, then the default
 * workspace, and after that the audio input is chosen. If no settings file could be loaded, the
 * store is filled from the values the services hold by then, and saved. From then on, a change to
 * an engine setting in the store applies the settings again through the config service.
 */
#include "engine/runtime/EnginePreferences.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/ConfigService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/SettingsStore.h"
#include "engine/parameters/MidiSmoothingService.h"

namespace {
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
    // Saved audio drivers find their features through the audio service's sources: they must exist
    // before the workspace's nodes load.
    AudioSourceService::getService();
    config->loadDefault();
    // Comes after loadDefault(), so the migration reads the resolution and smoothing as they stand
    // once the workspace has loaded.
    if (!store.isLoaded()) {
        migrateLegacySettings();
        store.save();
        store.setLoaded(true);
    }
    config->applySettings();
    applyAudioInput();
    // Subscribed last, so the values stored by the migration do not each set off applySettings().
    store.subscribe([](const std::string& key) {
        if (isEngineSetting(key)) ConfigService::getService()->applySettings();
    });
}

void EnginePreferences::migrateLegacySettings() {
    SettingsStore& store = SettingsStore::instance();
    int32_t index = LayoutStateService::getService()->resolution;
    // A free size (index 7) is not migrated.
    if (index >= 0 && index < static_cast<int32_t>(resolutionPresets.size()))
        store.set("output.resolution", resolutionPresets[static_cast<size_t>(index)].name);
    MidiSmoothingService* smoothing = MidiSmoothingService::getService();
    store.set("midi.smoothing", smoothing->enabled.load());
    store.set("midi.smoothingMs", static_cast<double>(smoothing->durationMs.load()));
}

// A remembered input takes precedence over the current source. With none remembered, the current
// source, if there is one, becomes the remembered input.
void EnginePreferences::applyAudioInput() {
    SettingsStore& store = SettingsStore::instance();
    AudioSourceService* audio = AudioSourceService::getService();
    nlohmann::json remembered = store.stateValue("audio.input");
    const bool isStartWanted = store.numberValue("audio.startOnLaunch") != 0.0;
    if (remembered.is_string()) {
        const std::string id = remembered.get<std::string>();
        nlohmann::json name = store.stateValue("audio.inputName");
        const std::string deviceName = name.is_string() ? name.get<std::string>() : std::string();
        // An input of a sound server that has not answered yet is taken once listed, and started
        // when this or the workspace's load wants it started.
        if (audio->awaitInput(id, deviceName, isStartWanted)) return;
        // If no source matches, the current one stays selected and may still be started below.
        if (auto source = audio->sourceForInput(id, deviceName)) audio->setCurrentSource(source);
    } else if (audio->currentSource) {
        audio->rememberInput(*audio->currentSource);
    }
    // A source that is already active is left running rather than selected again.
    if (isStartWanted && audio->currentSource && !audio->currentSource->active)
        audio->selectSource(audio->currentSource);
}
