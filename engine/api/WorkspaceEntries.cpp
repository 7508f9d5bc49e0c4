// Workspace entries of the flat interface.
#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/runtime/ConfigService.h"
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
    // The frame step builds the text; the write is waited for here, while the engine runs on.
    std::shared_future<bool> written =
        runOnEngineThread([file] { return ConfigService::getService()->queueWorkspaceSave(file); });
    const bool isSaved = written.valid() && written.get();
    runOnEngineThread([file, title, isSaved] { ConfigService::getService()->finishWorkspaceSave(file, title, isSaved); });
    return isSaved;
}

void hlc_save_default_config(void) {
    std::shared_future<bool> written = runOnEngineThread([] {
        std::shared_future<bool> queued = ConfigService::getService()->queueSaveNow();
        SettingsStore::instance().save();
        return queued;
    });
    if (written.valid()) written.wait();  // the file is whole before the engine stops
}
