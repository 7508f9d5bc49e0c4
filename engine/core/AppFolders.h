#pragma once
// Where the user's files live: the app-data folder with config.json, and the engine's own files in
// its subfolder "halcyra". On the floor, so that every room finds them; ConfigService answers them
// too, as it derives from this.
#include <string>

struct AppFolders {
    // HALCYRA_APPDATA when set and not empty; else LOCALAPPDATA + "/Halcyra"; else
    // $XDG_DATA_HOME/Halcyra; else $HOME/.local/share/Halcyra. Forward slashes, no trailing one.
    // Creates its "halcyra" subfolder (failures ignored).
    static std::string appDataFolder();
    // appDataFolder() + "/halcyra": the engine's own files.
    static std::string userDataFolder();
    static std::string userDataPath(const std::string& suffix);
    static std::string configPath();
    static std::string strandsFolder();  // ends with "/"
    static std::string videosFolder();   // ends with "/"
    // Relative to the data folder.
    static std::string templatesFolder();
};
