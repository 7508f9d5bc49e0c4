// Workspace entries of the flat interface.
#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/core/ConfigService.h"
#include "engine/core/SettingsStore.h"

bool hlc_load_workspace(const char* path) {
    if (!path) return false;
    std::string file = path;
    const bool loaded = runOnEngineThread([file] { return ConfigService::getService()->openWorkspace(file); });
    // The opened graph replaced the whole graph: views that show it must redraw from it.
    if (loaded) notifyGraphChanged();
    return loaded;
}

bool hlc_save_workspace_to_path(const char* path, const char* name) {
    if (!path || !name) return false;
    std::string file = path, title = name;
    return runOnEngineThread([file, title] { return ConfigService::getService()->saveWorkspace(file, title); });
}

void hlc_save_default_config(void) {
    runOnEngineThread([] {
        ConfigService::getService()->saveNow();
        SettingsStore::instance().save();
    });
}
