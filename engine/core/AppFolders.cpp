#include "engine/core/AppFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Logging.h"

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

std::string AppFolders::appDataFolder() {
    // An empty variable counts as unset: it would otherwise put the user's files in the root folder.
    std::string folder = environment("HALCYRA_APPDATA");
    if (folder.empty() && !environment("LOCALAPPDATA").empty()) folder = environment("LOCALAPPDATA") + "/Halcyra";
    if (folder.empty() && !environment("XDG_DATA_HOME").empty()) folder = environment("XDG_DATA_HOME") + "/Halcyra";
    if (folder.empty()) folder = environment("HOME") + "/.local/share/Halcyra";
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ignored;  // a folder that cannot be made shows when a file in it is written
    std::filesystem::create_directories(folder + "/halcyra", ignored);
    return folder;
}

std::string AppFolders::userDataFolder() { return appDataFolder() + "/halcyra"; }
std::string AppFolders::userDataPath(const std::string& suffix) { return userDataFolder() + suffix; }
std::string AppFolders::configPath() { return formatString("%s/config.json", appDataFolder().c_str()); }
std::string AppFolders::strandsFolder() { return userDataFolder() + "/strands/"; }
std::string AppFolders::videosFolder() { return userDataFolder() + "/videos/"; }
std::string AppFolders::templatesFolder() { return "misc/templates"; }
