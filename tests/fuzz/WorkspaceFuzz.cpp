// Opens fuzzed workspace files. A file the open rejects changes nothing: not the open graph, not its
// parameters or undo history, not a file on disk. A file it takes leaves a consistent graph, which
// saves into a workspace that opens again.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/runtime/ConfigService.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

namespace {
// Every node kind, spread over workspaces small enough for the fuzzer's inputs and quick to open.
constexpr int kSeedParts = 24;
std::vector<std::filesystem::path> seedWorkspaces;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    for (int part = 0; part < kSeedParts; ++part) {
        buildSeedGraph(part, kSeedParts);
        const std::string name = "workspace-part-" + std::to_string(part) + ".json";
        seedWorkspaces.push_back(workFolder() / name);
        hlc_save_workspace_to_path(seedWorkspaces.back().c_str(), "seed");
        offerSeed(seedWorkspaces.back(), name);
    }
    hlc_save_default_config();
    offerSeed(appDataFolder() / "config.json", "config.json");
    if (!hlc_load_workspace(seedWorkspaces.front().c_str())) fail("the engine's own workspace does not open");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path input = workFolder() / "input.json";
    writeFile(input, data, size);
    const std::string before = graphState();
    const auto appFiles = folderSnapshot(appDataFolder());
    const auto workFiles = folderSnapshot(workFolder());

    if (!hlc_load_workspace(input.c_str())) {
        if (graphState() != before) fail("a rejected workspace changed the open graph");
        if (folderSnapshot(appDataFolder()) != appFiles) fail("a rejected workspace changed the app-data folder");
        if (folderSnapshot(workFolder()) != workFiles) fail("a rejected workspace changed the files beside it");
        return 0;
    }
    checkGraphInvariants();
    // What was taken saves and opens again.
    const std::filesystem::path saved = workFolder() / "saved.json";
    hlc_save_workspace_to_path(saved.c_str(), "saved");
    if (!hlc_load_workspace(saved.c_str())) fail("a saved workspace does not open");
    checkGraphInvariants();
    // Back to one of the engine's own graphs now and then, each in turn.
    static size_t taken = 0;
    if (++taken % 50 == 0) {
        const auto& seed = seedWorkspaces[taken / 50 % seedWorkspaces.size()];
        if (!hlc_load_workspace(seed.c_str()))
            fail("the seed workspace " + seed.filename().string() + " no longer opens");
    }
    return 0;
}
