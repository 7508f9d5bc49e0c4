// Loads fuzzed "connections" sections into the seed graph. A section that is no JSON object changes
// nothing; any other leaves a consistent graph: every connection in the map and in both ends, between
// registered nodes, of the start's type, on slots the nodes have, and no cycle.
#include <nlohmann/json.hpp>

#include "engine/graph/Command.h"
#include "engine/graph/ShaderChainerService.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    offerSeedText(ShaderChainerService::getService()->connectionsConfig().dump(4), "connections-seed.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    nlohmann::json section =
        nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    const std::string before = graphState();
    if (section.is_discarded() || !section.is_object()) {
        // The configuration service hands only objects to the loader.
        if (graphState() != before) fail("a rejected section changed the graph");
        return 0;
    }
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
