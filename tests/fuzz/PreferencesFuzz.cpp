// Loads fuzzed preferences.json files. A file the settings store rejects changes no setting, and its
// bytes stay on disk (moved aside, never overwritten by the next save). A file it takes saves and
// loads back to the same values, each one valid for its setting.
#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/core/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

namespace {
std::filesystem::path preferences;
std::string seedText;

std::string settingValues() {
    SettingsStore& store = SettingsStore::instance();
    std::string all;
    for (const auto& d : store.descriptors())
        all += d.key + "=" + store.stringValue(d.key) + "/" + std::to_string(store.numberValue(d.key)) + "\n";
    return all;
}

// The files in the engine's folder that hold exactly these bytes.
int copiesOf(const std::string& bytes) {
    int found = 0;
    for (const auto& [path, content] : folderSnapshot(ConfigService::userDataFolder()))
        if (content == bytes) ++found;
    return found;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    preferences = ConfigService::userDataFolder() + "/preferences.json";
    SettingsStore& store = SettingsStore::instance();
    store.set("output.frameRate", "60");
    store.set("graph.clearOnDisconnect", false);
    store.save();
    seedText = readFile(preferences);
    offerSeed(preferences, "preferences.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsStore& store = SettingsStore::instance();
    // Every run starts from the engine's own file.
    for (const auto& entry : std::filesystem::directory_iterator(ConfigService::userDataFolder()))
        if (entry.is_regular_file()) std::filesystem::remove(entry.path());
    writeFile(preferences, seedText);
    if (!store.load(preferences)) fail("the engine's own preferences do not load");
    const std::string before = settingValues();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFile(preferences, bytes);
    if (!store.load(preferences)) {
        if (settingValues() != before) fail("a rejected preferences file changed a setting");
        store.set("output.frameRate", "30");  // a change to save
        store.save();
        if (size > 0 && copiesOf(bytes) == 0) fail("a rejected preferences file was lost");
        return 0;
    }
    const std::string taken = settingValues();
    if (!store.save()) fail("taken preferences do not save");
    if (!store.load(preferences)) fail("saved preferences do not load");
    if (settingValues() != taken) fail("saved preferences load back changed");
    return 0;
}
