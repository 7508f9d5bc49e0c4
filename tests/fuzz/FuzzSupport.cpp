/*
 * Gives the fuzz targets a running engine, graphs to start from and checks that end the process at
 * the first broken rule. startEngine comes first and sets the two temporary folders;
 * buildSeedGraph then fills the engine's shared services, which graphState and
 * checkGraphInvariants read back. A target takes graphState and folderSnapshot before an input and
 * again after it, so both return plain values that compare with ==. A broken rule ends in fail,
 * whose abort skips the exit handler that deletes the folders.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/api/halcyra_engine.h"
#include "engine/runtime/ConfigService.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Command.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"

namespace fs = std::filesystem;

namespace halcyra::fuzz {
namespace {
// In memory where the system offers it: the engine syncs every file it saves, and a run saves often.
fs::path makeTempFolder(const char* stem) {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp writes the name it chose over the six X characters in this buffer, so the string
    // must be writable and afterwards holds the path to return.
    std::string pattern = (base / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) fail("cannot make a temporary folder");
    return pattern;
}

fs::path appData;
fs::path work;

// libFuzzer reads its flags after LLVMFuzzerInitialize, so an -artifact_prefix added here counts.
// The folder stays after the run: it holds the findings.
void defaultArtifactFolder(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
    }
    std::string pattern = (fs::temp_directory_path() / "halcyra-fuzz-artifacts-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("cannot make a temporary folder");
    // Static, because argv keeps pointing at this text after the function returns. libFuzzer joins
    // the prefix to a file name as plain text, so the closing slash is what makes it a folder.
    static std::string flag = "-artifact_prefix=" + pattern + "/";
    static std::vector<char*> arguments(*argv, *argv + *argc);
    // argv ends in a null pointer that argc does not count: from argc 3 the vector grows to 5
    // entries and argc becomes 4. data() is read after the last push_back, since growing may move
    // the array.
    arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    std::cerr << "halcyra fuzz: findings go to " << pattern << "/" << std::endl;
}

// At a normal exit only: after a failed check the folders show what the engine wrote.
void removeFolders() {
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving an exit handler would terminate the process.
    std::error_code ignored;
    fs::remove_all(appData, ignored);
    fs::remove_all(work, ignored);
}
}  // namespace

void fail(const std::string& what) {
    std::cerr << "\nHALCYRA FUZZ CHECK FAILED: " << what << std::endl;
    std::abort();
}

const fs::path& appDataFolder() { return appData; }
const fs::path& workFolder() { return work; }

void startEngine(int* argc, char*** argv) {
    // A non-empty appData marks the engine as started, so a second call returns here and keeps the
    // same folders.
    if (!appData.empty()) return;
    defaultArtifactFolder(argc, argv);
    appData = makeTempFolder("halcyra-fuzz-appdata");
    work = makeTempFolder("halcyra-fuzz-work");
    // Registered after the two path objects were constructed, so at exit it runs before they are
    // destroyed and can still read them.
    std::atexit(removeFolders);
    // Set before hlc_engine_init, so start-up already sees the temporary folder; the 1 replaces a
    // value inherited from the caller's environment.
    setenv("HALCYRA_APPDATA", appData.c_str(), 1);
    const char* data = std::getenv("HALCYRA_DATA_DIR");
    hlc_set_data_path(data ? data : HALCYRA_DATA_DIR);
    // The engine logs every load step; libFuzzer reports on standard error.
    if (!std::getenv("HALCYRA_FUZZ_VERBOSE")) std::freopen("/dev/null", "w", stdout);
    if (!hlc_engine_init()) fail("no OpenGL display: run under Xvfb");
    // 240p: every node allocates its frames at the output size, which dominates the time of an open.
    hlc_set_resolution(0);
}

// `parts` is a divisor and must be at least 1; `part` must lie between 0 and parts - 1, or no type
// matches. With 24 parts, part 5 tries source indices 5, 29, 53, 77 and 101, and effect types 5,
// 29 and so on up to 173.
void buildSeedGraph(int part, int parts) {
    VideoSourceService* sources = VideoSourceService::getService();
    ShaderChainerService* graph = ShaderChainerService::getService();
    sources->clear();
    graph->clear();
    CommandStack::instance().clear();

    std::vector<std::shared_ptr<VideoSource>> feeds;
    for (ShaderSourceType index = 0; index < 105; ++index) {
        if (index % parts != part || shaderTypeForSourceType(index) == 0) continue;
        auto source = sources->makeShaderVideoSource(index, ofVec2f(10.0f * index, 20.0f), "source-" + std::to_string(index),
                                                     nullptr);
        if (!source || !source->generatorShader()) continue;
        sources->addVideoSource(source, source->id, nullptr);
        feeds.push_back(source);
    }
    std::vector<std::shared_ptr<Shader>> effects;
    for (ShaderType type = 1; type < 190; ++type) {
        if (type % parts != part) continue;
        auto effect = graph->makeShader(type, "effect-" + std::to_string(type), nlohmann::json(0));
        if (!effect) continue;
        graph->addShader(effect);
        effects.push_back(effect);
    }
    // The modulo by feeds.size() and the effects.front() below both need a list that is not empty.
    if (feeds.empty() || effects.empty())
        fail("this build makes no source or no effect in part " + std::to_string(part));
    // Chains of three effects, each fed by the next source in turn.
    for (size_t i = 0; i < effects.size(); ++i) {
        // With 2 sources and 8 effects, effects 0, 3 and 6 get sources 0, 1 and 0, and each other
        // effect is fed by the one before it. The last chain then has only two effects.
        if (i % 3 == 0) {
            const auto& feed = feeds[(i / 3) % feeds.size()];
            graph->makeConnection(feed, effects[i], ConnectionType_VideoSource, 0, 0, false);
        } else {
            graph->makeConnection(effects[i - 1], effects[i], ConnectionType_Shader, 0, 0, false);
        }
    }
    ParameterService::getService()->toggleStageShader(effects.front()->shaderId);
}

// Node addresses are part of the text, so a node rebuilt under its old id shows as a change even
// with equal settings. For the same reason two texts compare only within one process. Parameters,
// favorites and oscillators enter as counts, the undo history as two flags.
std::string graphState() {
    std::ostringstream state;
    state << ConfigService::getService()->currentConfig().dump();
    state << "|parameters " << ParameterService::getService()->parameters.size();
    state << "|favorites " << ParameterService::getService()->favorites.size();
    state << "|oscillators " << OscillationService::getService()->oscillators.size();
    state << "|undo " << CommandStack::instance().canUndo() << CommandStack::instance().canRedo();
    for (const auto& [id, shader] : ShaderChainerService::getService()->shaders) state << "|" << id << "@" << shader.get();
    for (const auto& source : VideoSourceService::getService()->allVideoSources())
        state << "|" << source->id << "@" << source.get();
    return state.str();
}

// A folder that cannot be opened gives an empty map, and an error during the walk ends it with the
// files read so far. Directories are not recorded, so a new empty one makes no difference.
std::map<std::string, std::string> folderSnapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file()) files[it->path().string()] = readFile(it->path());
    }
    return files;
}

// The first loop goes from the graph's map to the nodes, the second from the nodes back to the
// map, so a connection known to one side only is caught. The cycle walk must come last: it follows
// c->end without a null test, relying on both loops.
void checkGraphInvariants() {
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sources = VideoSourceService::getService();
    // Compares the pointer found under the id, so a node that another one with the same id has
    // replaced does not count as registered.
    auto isRegistered = [&](const std::shared_ptr<Connectable>& node) {
        if (auto shader = std::dynamic_pointer_cast<Shader>(node)) return graph->shaderForId(shader->shaderId) == shader;
        if (auto source = std::dynamic_pointer_cast<VideoSource>(node))
            return sources->videoSourceForId(source->id) == source;
        return false;
    };
    for (const auto& [id, c] : graph->connections) {
        if (!c) fail("null connection " + id);
        if (c->id != id) fail("connection kept under another id: " + id);
        if (!c->start || !c->end) fail("connection without an end: " + id);
        if (!isRegistered(c->start) || !isRegistered(c->end)) fail("connection to an unregistered node: " + id);
        auto startShader = std::dynamic_pointer_cast<Shader>(c->start);
        if ((c->type == ConnectionType_Shader) != (startShader != nullptr)) fail("type does not match start: " + id);
        if (c->inputSlot < 0 || c->inputSlot >= c->end->inputCount()) fail("input slot the end lacks: " + id);
        // Output slot 0 is accepted for any start; slot 10 only for a shader that allows an
        // auxiliary output.
        if (c->outputSlot != 0 && !(c->outputSlot == 10 && startShader && startShader->allowsAuxiliary()))
            fail("output slot the start lacks: " + id);
        auto held = c->end->inputs.find(c->inputSlot);
        if (held == c->end->inputs.end() || held->second != c) fail("end does not hold " + id);
        auto list = c->start->outputs.find(c->outputSlot);
        if (list == c->start->outputs.end() || std::find(list->second.begin(), list->second.end(), c) == list->second.end())
            fail("start does not hold " + id);
    }
    std::vector<std::shared_ptr<Connectable>> nodes;
    for (const auto& [id, shader] : graph->shaders) nodes.push_back(shader);
    for (const auto& source : sources->allVideoSources()) nodes.push_back(source);
    for (const auto& node : nodes) {
        // count comes first because operator[] would insert a null connection for an unknown id
        // and so change the graph being checked.
        for (const auto& [slot, c] : node->inputs)
            if (!c || graph->connections.count(c->id) == 0 || graph->connections[c->id] != c)
                fail("node " + node->connId() + " holds an input the graph does not");
        for (const auto& [slot, list] : node->outputs) {
            if (list.empty()) fail("node " + node->connId() + " keeps an empty output list");
            for (const auto& c : list)
                if (!c || graph->connections.count(c->id) == 0 || graph->connections[c->id] != c)
                    fail("node " + node->connId() + " holds an output the graph does not");
        }
    }
    // No cycle: a depth-first walk over the outputs never meets a node on its own path.
    std::map<const Connectable*, int> colour;  // 1 on the path, 2 done
    std::function<void(const Connectable*)> visit = [&](const Connectable* node) {
        colour[node] = 1;
        for (const auto& [slot, list] : node->outputs)
            for (const auto& c : list) {
                // A node not met yet reads as 0, the map's default. If a feeds b and c and both
                // feed d, d is already 2 when c reaches it, so sharing passes; if b feeds a again,
                // a is still 1, which is a cycle.
                int seen = colour[c->end.get()];
                if (seen == 1) fail("a cycle through " + c->end->connId());
                if (seen == 0) visit(c->end.get());
            }
        colour[node] = 2;
    };
    for (const auto& node : nodes)
        if (colour[node.get()] == 0) visit(node.get());
}

void writeFile(const fs::path& path, const uint8_t* data, size_t size) {
    // The stream closes when the function returns, so the bytes are handed over before the engine
    // opens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void writeFile(const fs::path& path, const std::string& text) {
    writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void offerSeed(const fs::path& file, const std::string& name) { offerSeedText(readFile(file), name); }

void offerSeedText(const std::string& text, const std::string& name) {
    const char* folder = std::getenv("HALCYRA_FUZZ_SEEDS");
    if (!folder || !*folder) return;
    fs::create_directories(folder);
    writeFile(fs::path(folder) / name, text);
}

}  // namespace halcyra::fuzz
