// Loads fuzzed "connections" sections into the seed graph. The configuration service hands the loader
// JSON objects only; any object leaves a consistent graph: every connection in the map and in both
// ends, between registered nodes, of the start's type, on slots the nodes have, and no cycle.
#include <nlohmann/json.hpp>

#include "engine/graph/Command.h"
#include "engine/graph/ShaderChainerService.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

namespace {
constexpr size_t kConnectionsPerSeed = 4;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    buildSeedGraph();
    // Sections of a few connections each, together every connection of the seed graph: a section
    // of them all loads some two hundred connections, and the fuzzer would spend its time on those.
    const nlohmann::json section = ShaderChainerService::getService()->connectionsConfig();
    nlohmann::json seed = nlohmann::json::object();
    size_t count = 0;
    for (const auto& [id, member] : section.items()) {
        seed[id] = member;
        if (seed.size() == kConnectionsPerSeed) {
            offerSeedText(seed.dump(4), "connections-" + std::to_string(count++) + ".json");
            seed = nlohmann::json::object();
        }
    }
    if (!seed.empty()) offerSeedText(seed.dump(4), "connections-" + std::to_string(count) + ".json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    nlohmann::json section =
        nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (section.is_discarded() || !section.is_object()) return 0;
    // Start from no connection, so that what the section makes is what is checked.
    for (const auto& connection : graph->allConnections()) graph->removeConnection(connection->id);
    try {
        graph->loadConnections(section);
    } catch (const nlohmann::json::exception&) {
        // A malformed member ends the section; what it made before stays, consistent.
    }
    checkGraphInvariants();
    // Written back, the section loads into the same connections.
    const nlohmann::json written = graph->connectionsConfig();
    const size_t count = graph->connections.size();
    for (const auto& connection : graph->allConnections()) graph->removeConnection(connection->id);
    if (!written.is_null()) graph->loadConnections(written);
    if (graph->connections.size() != count) fail("a written connections section does not load back whole");
    checkGraphInvariants();
    CommandStack::instance().clear();
    return 0;
}
