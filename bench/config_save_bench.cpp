// Saving a large workspace must stay far below the 250 ms that counts as a slow save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/core/Identifiers.h"
#include "engine/core/SafeFile.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {
// One effect node as the graph writes it: type, id, position and a settings block of parameters.
json syntheticNode(int index) {
    json params = json::object();
    for (int p = 0; p < 16; ++p) {
        std::string name = "Parameter " + std::to_string(p);
        params[name] = {{"name", name},
                        {"paramId", name + "-" + randomHex(4)},
                        {"midiDescriptor", ""},
                        {"value", 0.1 * p + index},
                        {"intValue", p},
                        {"boolValue", p % 2 == 0},
                        {"favorited", false},
                        {"r", 0.25},
                        {"g", 0.5},
                        {"b", 0.75},
                        {"a", 1.0}};
    }
    json osc = {{"Parameter 1", {{"Frequency", {{"value", 0.5}}}, {"Amplitude", {{"value", 0.8}}}}}};
    return {{"shaderType", 1 + index % 180},
            {"id", generateId()},
            {"x", 40.0 * (index % 20)},
            {"y", 80.0 * (index / 20)},
            {"settings", {{"param", params}, {"osc", osc}, {"name", "Effect " + std::to_string(index)}}},
            {"optionalShaders", json::array()}};
}

json syntheticWorkspace(int nodeCount) {
    json shaders = json::object(), connections = json::object();
    std::string previous;
    for (int i = 0; i < nodeCount; ++i) {
        json node = syntheticNode(i);
        std::string id = node["id"];
        shaders[id] = std::move(node);
        if (!previous.empty()) {
            std::string connectionId = generateId();
            connections[connectionId] = {{"id", connectionId}, {"type", 0}, {"start", previous},
                                         {"end", id},          {"inputSlot", 0}, {"outputSlot", 0}};
        }
        previous = id;
    }
    return {{"shaders", shaders}, {"connections", connections}, {"configType", "full"}};
}

fs::path benchFolder() {
    fs::path folder = fs::temp_directory_path() / "halcyra-config-bench";
    fs::create_directories(folder);
    return folder;
}

// Serialise and write through a checked temporary file: the part of a save that grows with the graph.
void BM_SaveWorkspace200Nodes(benchmark::State& state) {
    json document = syntheticWorkspace(200);
    std::string path = (benchFolder() / "workspace.json").string();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = document.dump(4, ' ', false, json::error_handler_t::ignore);
        std::string error;
        if (!SafeFile::replaceContents(path, text, error)) state.SkipWithError(error.c_str());
        bytes = text.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveWorkspace200Nodes)->Unit(benchmark::kMillisecond);

// The periodic comparison with the last saved copy.
void BM_CompareWorkspace200Nodes(benchmark::State& state) {
    json a = syntheticWorkspace(200);
    json b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareWorkspace200Nodes)->Unit(benchmark::kMillisecond);

// A whole save through the configuration service, gathering every service's section.
void BM_ConfigServiceSave(benchmark::State& state) {
    setenv("HALCYRA_APPDATA", benchFolder().c_str(), 1);
    ConfigService* config = ConfigService::getService();
    std::string path = ConfigService::configPath();
    for (auto _ : state) benchmark::DoNotOptimize(config->save(path));
}
BENCHMARK(BM_ConfigServiceSave)->Unit(benchmark::kMillisecond);

// What a save costs the frame step: building the document and its text. The write and its flush
// happen on the writer thread meanwhile (waited for after the loop, not timed).
void BM_ConfigServiceQueuedSave(benchmark::State& state) {
    setenv("HALCYRA_APPDATA", benchFolder().c_str(), 1);
    ConfigService* config = ConfigService::getService();
    std::string path = ConfigService::configPath();
    for (auto _ : state) benchmark::DoNotOptimize(config->queueSave(path));
    config->waitForSaves();  // after the loop: the timer has already stopped
}
BENCHMARK(BM_ConfigServiceQueuedSave)->Unit(benchmark::kMillisecond);
}  // namespace
