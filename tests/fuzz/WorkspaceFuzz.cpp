// Opens fuzzed workspace files. A file the open rejects changes nothing: not the open graph, not its
// parameters or undo history, not a file on disk. A file it takes leaves a consistent graph, which
// saves into a workspace that opens again.
#include <nlohmann/json.hpp>

#include "engine/api/halcyra_engine.h"
#include "engine/core/ConfigService.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

namespace {
std::filesystem::path seedWorkspace;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    seedWorkspace = workFolder() / "seed.json";
    hlc_save_workspace_to_path(seedWorkspace.c_str(), "seed");
    hlc_save_default_config();
    offerSeed(seedWorkspace, "workspace-every-node.json");
    offerSeed(appDataFolder() / "config.json", "config.json");
    if (!hlc_load_workspace(seedWorkspace.c_str())) fail("the engine's own workspace does not open");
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
    // Back to the graph of every node kind now and then: opening it costs more than most inputs.
    static int taken = 0;
    if (++taken % 50 == 0 && !hlc_load_workspace(seedWorkspace.c_str())) fail("the seed workspace no longer opens");
    return 0;
}
