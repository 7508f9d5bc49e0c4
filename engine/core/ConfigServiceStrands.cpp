// Strand files: saving the graph as a strand, and merging strands into the graph with fresh ids.
#include <cerrno>
#include <cstring>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/core/ConfigService.h"
#include "engine/core/Identifiers.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/SafeFile.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofLog.h"
#include "engine/library/StrandService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceService.h"

using nlohmann::json;

namespace {
// Replaces every occurrence of `from`, searching on after each inserted `to`.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop below would go on inserting without
    // end.
    if (from.empty()) return;
    // The search resumes behind the inserted text because `to` may contain `from`: turning "gain"
    // into "gain-1f2e3d4c" would otherwise match its own result forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Walks objects and arrays recursively and gathers each string stored under "paramId", at whatever
// depth. A "paramId" that is not a string is searched like an ordinary member.
void collectParameterIds(const json& value, std::vector<std::string>& ids) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == "paramId" && member.is_string())
                ids.push_back(member.get<std::string>());
            else
                collectParameterIds(member, ids);
        }
    } else if (value.is_array()) {
        for (const json& element : value) collectParameterIds(element, ids);
    }
}

// An array section keyed by each element's `idKey`; elements without it are dropped.
json keyedSection(const json& section, const char* idKey) {
    // Anything but an array passes through untouched, so an object section keeps its keys and a
    // null one stays null for the caller's is_object test. When two elements share an id the later
    // one wins. An id that is present has to be a string, or the typed read throws.
    if (!section.is_array()) return section;
    json keyed = json::object();
    for (const json& element : section)
        if (element.is_object() && element.contains(idKey)) keyed[element.at(idKey).get<std::string>()] = element;
    return keyed;
}

// Feeds the sections to their services and returns the ids of the shaders made, followed by those
// of the sources. Connections and parameters add nothing to that list. The ids in `strand` have to
// be fresh already, which is why both loaders run remapStrandIds first.
std::vector<std::string> mergeStrand(const json& strand) {
    std::vector<std::string> ids;
    auto section = [&](const char* key, const char* idKey) {
        auto found = strand.find(key);
        // An absent section becomes null, fails the is_object test below and is skipped, so a
        // strand may leave out any of them.
        return found == strand.end() ? json() : keyedSection(*found, idKey);
    };
    json shaders = section("shaders", "shaderId");
    if (shaders.is_object()) {
        auto made = ShaderChainerService::getService()->loadShaders(shaders);
        ids.insert(ids.end(), made.begin(), made.end());
    }
    json sources = section("sources", "id");
    if (sources.is_object()) {
        auto made = VideoSourceService::getService()->loadVideoSources(sources);
        ids.insert(ids.end(), made.begin(), made.end());
    }
    json connections = section("connections", "id");
    if (connections.is_object()) ShaderChainerService::getService()->loadConnections(connections);
    auto parameters = strand.find("parameters");
    if (parameters != strand.end() && parameters->is_object()) ParameterService::getService()->loadConfig(*parameters);
    return ids;
}
}  // namespace

// Gathers the live state of the services into one document, writes it, and adds the strand to the
// catalogue only once the file is in place. The name goes to the catalogue alone; the document
// does not contain it.
bool ConfigService::saveStrand(const std::string& name, const std::string& path, const std::string& previewPath) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    json document = json::object();
    document["shaders"] = graph->config();
    document["sources"] = VideoSourceService::getService()->config();
    document["connections"] = graph->connectionsConfig();
    document["configType"] = "strand";
    document["parameters"] = ParameterService::getService()->config();
    document["preview"] = previewPath;
    document["resolution"] = LayoutStateService::getService()->resolution;

    std::string text, error;
    try {
        text = document.dump(4);  // strict: text that is not UTF-8 fails the save
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // A failed dump leaves `error` set, and the short circuit then keeps replaceContents from
    // running, so a file already at `path` is not touched. Both kinds of failure end in the same
    // log lines below.
    if (error.empty() && SafeFile::replaceContents(path, text, error)) {
        StrandService::getService()->registerStrand(std::make_shared<AvailableStrand>(name, path, previewPath, generateId()));
        return true;
    }
    logMessage("Problem saving config.");
    ofLogError("ConfigService") << "Could not save strand " << path << ": " << error;
    return false;
}

std::vector<std::string> ConfigService::loadStrandFile(const std::string& path) {
    std::string text;
    if (SafeFile::readAll(path, text) != SafeFile::ReadResult::Read) {
        // errno is copied first because the stream output that follows may overwrite it.
        int code = errno;
        std::cerr << "Error opening file: " << path << std::endl;
        std::cerr << "Error code: " << code << " (" << std::strerror(code) << ")" << std::endl;
        return {};
    }
    // With exceptions off, malformed text yields a discarded value instead of a throw, tested
    // next.
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        logMessage("Could not load chainer file for %s.", path.c_str());
        return {};
    }
    // Only the object form is read from files.
    json strand = remapStrandIds(document);
    if (!strand.is_object()) return {};
    // A section in array form is removed here, whereas loadStrandFromJson lets it through to be
    // keyed by mergeStrand.
    for (const char* key : {"shaders", "sources", "connections"})
        if (strand.contains(key) && !strand[key].is_object()) strand.erase(key);
    return mergeStrand(strand);
}

std::vector<std::string> ConfigService::loadStrandFromJson(const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        logMessage("Could not parse strand JSON: %s", error.what());
        return {};
    }
    // The remapping accepts any JSON value, and one that is not an object, such as a bare list,
    // comes back as the same type and is turned away on the next line.
    json strand = remapStrandIds(document);
    if (!strand.is_object()) return {};
    return mergeStrand(strand);
}

// Gives a copy of the strand in which node, connection and parameter ids are new, so that merging
// the same strand twice does not collide. Ids are collected from the original first and then
// replaced in the serialised text.
json ConfigService::remapStrandIds(const json& strand) {
    std::vector<std::string> nodeIds;
    if (strand.is_object()) {
        for (const char* key : {"shaders", "sources", "connections"}) {
            auto section = strand.find(key);
            if (section == strand.end()) continue;
            if (section->is_object()) {
                // In an object section the keys are the ids; in an array each element can
                // contribute up to three, one per id member.
                for (const auto& [id, value] : section->items()) nodeIds.push_back(id);
            } else if (section->is_array()) {
                for (const json& element : *section) {
                    if (!element.is_object()) continue;
                    for (const char* idKey : {"shaderId", "sourceId", "id"}) {
                        auto found = element.find(idKey);
                        if (found != element.end() && found->is_string()) nodeIds.push_back(found->get<std::string>());
                    }
                }
            }
        }
    }
    std::vector<std::string> parameterIds;
    collectParameterIds(strand, parameterIds);

    // Working on text catches an id wherever it stands, as a key, a value or part of a longer
    // string, so a connection still names the nodes it joined.
    std::string text = strand.dump();
    for (const std::string& id : nodeIds) replaceAll(text, id, generateId());
    for (const std::string& id : parameterIds) {
        // Only the part after the last dash is renewed: "blur-gain-0a1b2c3d" keeps "blur-gain" and
        // gets eight new hexadecimal digits. An id without a dash is kept whole and gains such a
        // suffix.
        size_t dash = id.rfind('-');
        replaceAll(text, id, (dash == std::string::npos ? id : id.substr(0, dash)) + "-" + randomHex(4));
    }
    return json::parse(text);
}
