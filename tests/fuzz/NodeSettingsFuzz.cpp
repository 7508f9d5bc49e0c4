// Makes effects from fuzzed node JSON (one member of the "shaders" section: "param", "osc", "x",
// "y", "optionalShaders"), the first byte choosing the effect type among those this build makes. A
// member the loader rejects changes nothing: not the graph, not the parameter and oscillator
// registries. One it takes saves into JSON that makes the same node again, and removing the node
// leaves the registries as they were.
#include <nlohmann/json.hpp>

#include "engine/graph/Command.h"
#include "engine/graph/Settings.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace halcyra::fuzz;

namespace {
std::vector<ShaderType> madeTypes;

std::string registrySizes() {
    return std::to_string(ParameterService::getService()->parameters.size()) + "/" +
           std::to_string(ParameterService::getService()->favorites.size()) + "/" +
           std::to_string(OscillationService::getService()->oscillators.size());
}

// Removes the node the way the graph removes any, favourites included.
void removeNode(const std::string& id) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    if (auto shader = graph->shaderForId(id)) graph->removeShader(shader, true);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startEngine(argc, argv);
    buildSeedGraph();
    ShaderChainerService* graph = ShaderChainerService::getService();
    for (const auto& [id, shader] : graph->shaders) {
        madeTypes.push_back(shader->type());
        offerSeedText(ShaderChainerService::serializeShader(*shader).dump(4), "node-" + id + ".json");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const ShaderType type = madeTypes[data[0] % madeTypes.size()];
    nlohmann::json member =
        nlohmann::json::parse(data + 1, data + size, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (member.is_discarded()) return 0;
    if (member.is_object()) member["shaderType"] = type;

    ShaderChainerService* graph = ShaderChainerService::getService();
    const std::string id = "fuzzed-node";
    const std::string before = graphState();
    const std::string sizes = registrySizes();
    bool isRejected = false;
    try {
        graph->loadShaders({{id, member}});
    } catch (const std::exception&) {
        isRejected = true;
    }
    if (isRejected) {
        if (registrySizes() != sizes) fail("a rejected node left registrations behind: " + sizes + " -> " + registrySizes());
        if (graphState() != before) fail("a rejected node changed the graph");
        return 0;
    }
    if (!graph->shaderForId(id)) fail("a node of a type this build makes was not made");
    const nlohmann::json saved = ShaderChainerService::serializeShader(*graph->shaderForId(id));
    removeNode(id);
    if (registrySizes() != sizes) fail("a removed node left registrations behind: " + sizes + " -> " + registrySizes());
    graph->loadShaders({{id, saved}});
    auto again = graph->shaderForId(id);
    if (!again) fail("a saved node does not load again");
    if (ShaderChainerService::serializeShader(*again) != saved)
        fail("a saved node loads into another: " + saved.dump() + " -> " + ShaderChainerService::serializeShader(*again).dump());
    removeNode(id);
    if (registrySizes() != sizes) fail("a reloaded node left registrations behind");
    CommandStack::instance().clear();
    return 0;
}
