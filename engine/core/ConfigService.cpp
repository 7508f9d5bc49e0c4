/*
 * Works out the per-user folder from environment variables and hangs the engine's own subfolder
 * under it. The path is derived afresh on every call, so a changed variable takes effect at once,
 * and neither folder function creates anything on disk.
 */
#include "engine/core/ConfigService.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/ServiceAccessor.h"

namespace {
std::string environment(const char* name) {
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined, so unset and empty both come back as "".
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

ConfigService* ConfigService::getService() { return serviceInstance<ConfigService>(); }

std::string ConfigService::appDataFolder() {
    // An empty variable counts as unset: it would otherwise put the user's files in the root folder.
    std::string folder = environment("HALCYRA_APPDATA");
    if (folder.empty() && !environment("LOCALAPPDATA").empty()) folder = environment("LOCALAPPDATA") + "/Halcyra";
    if (folder.empty() && !environment("XDG_DATA_HOME").empty()) folder = environment("XDG_DATA_HOME") + "/Halcyra";
    if (folder.empty()) folder = environment("HOME") + "/.local/share/Halcyra";
    // LOCALAPPDATA usually holds backslashes: C:\Users\x\AppData\Local ends up as
    // C:/Users/x/AppData/Local/Halcyra.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string ConfigService::userDataFolder() { return appDataFolder() + "/halcyra"; }

std::vector<std::string> ConfigService::shaderFolders() const { return {}; }

void ConfigService::update() {}
void ConfigService::checkForChanges() {}
void ConfigService::saveNow() {}
void ConfigService::markDirty() {}
void ConfigService::loadDefault() {}
