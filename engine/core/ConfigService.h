#pragma once
// The workspace configuration (config.json) and the per-user folder layout.
#include <string>
#include <vector>

class ConfigService {
public:
    static ConfigService* getService();

    // HALCYRA_APPDATA when set and not empty; else LOCALAPPDATA + "/Halcyra"; else
    // $XDG_DATA_HOME/Halcyra; else $HOME/.local/share/Halcyra. Forward slashes, no trailing one.
    static std::string appDataFolder();
    // appDataFolder() + "/halcyra": the engine's own files.
    static std::string userDataFolder();

    // Per-effect folders created at start-up.
    std::vector<std::string> shaderFolders() const;

    // Once per frame step: saves when a change has waited long enough.
    void update();
    // The periodic comparison of the workspace with its last saved copy.
    void checkForChanges();
    void saveNow();
    void markDirty();
    void loadDefault();

private:
    ConfigService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
