#pragma once
// The workspace configuration (config.json), workspace files and the per-user folder layout.
//
// Threads: everything runs on the engine thread (during start-up on the thread that sets the engine
// up), except markDirty, which any thread may call: it only stores an atomic flag and time. Saves
// build their text on the engine thread and are written by the writer thread ("hlc-config-save"),
// one after another in the order they were queued, so a slow disk never holds a frame.
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/AppFolders.h"
#include "engine/runtime/Workspace.h"
#include "engine/effects/generators/ShaderTypes.h"

class ConfigService : public AppFolders {
public:
    static ConfigService* getService();

    // The user's folders are AppFolders'; an effect type's own folder under userDataFolder().
    static std::string shaderFolder(ShaderType type);
    // Per-effect folders created at start-up, one for each effect of the catalogue's lists.
    std::vector<std::string> shaderFolders() const;

    // The whole workspace as one document, every section gathered from its service.
    nlohmann::json currentConfig();
    // Builds the workspace document and its text here and queues the write of `path` (through a
    // temporary file renamed over it) for the writer thread. The future tells whether the file was
    // written; it is invalid when nothing was queued (a load is running, or an unreadable
    // config.json there could not be kept aside).
    std::shared_future<bool> queueSave(const std::string& path);
    // As queueSave, then waits for the write. False when nothing was written (the old file is then
    // untouched).
    bool save(const std::string& path);
    // Writes config.json now and waits for it; a failed write stays pending.
    void saveNow();
    // Queues config.json's save without waiting (the frame step's saves); the future as queueSave's.
    // A write that fails leaves the change pending: update tries it again after
    // SafeFile::retryDelay, and the failure is logged once for as long as it reads the same.
    std::shared_future<bool> queueSaveNow();
    // Waits until every queued save is written, then takes their outcomes (tests, shutdown).
    void waitForSaves();
    // A service changed something that belongs in the workspace. Cheap; any thread.
    void markDirty();
    // Once per frame step: the settings' deferred save, then config.json one second after the last
    // of a burst of changes.
    void update();
    // The periodic comparison: queues config.json's save when the workspace drifted from the last
    // save. Skipped while a save is still being written. The future as queueSave's.
    std::shared_future<bool> checkForChanges();
    // Hands each section of a workspace document to its service, then applies the engine settings.
    void load(const std::string& path);
    void loadDefault();

    // Workspace files the user saves and opens. Neither touches the open workspace on failure.
    bool saveWorkspace(const std::string& path, const std::string& name);
    // saveWorkspace in two halves, so that a caller off the engine thread waits for the write
    // between them without holding a frame: the queued write, then the record of the open workspace.
    std::shared_future<bool> queueWorkspaceSave(const std::string& path);
    void finishWorkspaceSave(const std::string& path, const std::string& name, bool isSaved);
    bool openWorkspace(const std::string& path);
    std::shared_ptr<const Workspace> workspace() const { return openWorkspaceRecord; }
    void setWorkspace(std::shared_ptr<const Workspace> record) { openWorkspaceRecord = std::move(record); }
    void clearWorkspace() { openWorkspaceRecord.reset(); }

    // Pushes the stored engine settings into the services that act on them; nothing until the
    // settings store counts as loaded.
    void applySettings();

    // ---- Strand files (ConfigServiceStrands.cpp)
    // Writes the whole graph as a strand file (4-space indented, keys in byte order) through a
    // temporary file and registers it with the strand service under a new id. False, with a log
    // line and nothing registered, when the file could not be written.
    bool saveStrand(const std::string& name, const std::string& path, const std::string& previewPath);
    // Merge a strand into the graph with fresh ids; the ids of the new effects, then of the new
    // sources. Empty (logged) for a file that cannot be read or text that is no JSON; a section's
    // loader may throw (the flat interface turns that into an empty result).
    std::vector<std::string> loadStrandFile(const std::string& path);
    std::vector<std::string> loadStrandFromJson(const std::string& text);
    // A copy of the strand in which every node, connection and parameter id is new.
    static nlohmann::json remapStrandIds(const nlohmann::json& strand);

private:
    // Logs a failed save unless it is the failure reported last.
    void reportSaveFailure(const std::string& line);
    ConfigService();
    ~ConfigService();
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    void loadDocument(const nlohmann::json& document);
    // Takes the writer's finished saves: the last document written becomes the compared copy;
    // failures are reported.
    void takeFinishedSaves();
    // A load is running, or config.json is blocked (reported): nothing may be saved to `path`.
    bool isSaveRefused(const std::string& path);
    // Queues the write of `document`, built by the caller in `buildMs`.
    std::shared_future<bool> queueBuiltSave(const std::string& path, std::shared_ptr<nlohmann::json> document,
                                            int buildMs);

    struct Writer;
    std::shared_ptr<Writer> writer;  // set by the constructor; shared with its detached thread

    // Any thread.
    std::atomic<bool> isDirty{false};
    std::atomic<float> dirtySince{0.0f};  // kit elapsed seconds of the last markDirty

    // Engine thread only.
    std::shared_ptr<const Workspace> openWorkspaceRecord;
    bool isLoading = false;
    std::unique_ptr<nlohmann::json> lastSavedConfig;  // the number 0 until the first save
    std::string slowSections;                         // from the last currentConfig
    bool isConfigPathBlocked = false;                 // an unreadable config.json could not be moved aside
    std::string lastSaveError;                        // the failure last reported; each is logged once
    int failedConfigSaves = 0;                        // config.json's failed writes in a row
    float retryAt = 0.0f;                             // kit elapsed seconds of its next try after one
};
