// Strand files: saving the graph as a strand, and merging strands into the graph with fresh ids.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/core/Identifiers.h"
#include "engine/core/JsonText.h"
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
using Renames = std::map<std::string, std::string>;

// Gives every text value that equals an old id its new id, all through `value`, except the texts
// people name things with. Keys stay: member names such as "value" or "param" may equal an id, and
// only the three sections are keyed by ids. Ids inside longer texts stay as they are too.
void renameIds(json& value, const Renames& renamed) {
    // Only a whole text that is a key of `renamed` changes. The new value is not looked up again,
    // so a fresh id is never renamed a second time.
    if (value.is_string()) {
        auto found = renamed.find(value.get_ref<const std::string&>());
        if (found != renamed.end()) value = found->second;
    } else if (value.is_array()) {
        for (json& element : value) renameIds(element, renamed);
    } else if (value.is_object()) {
        // These keys shield a member only when it is a string, so a node titled with the same text
        // as an id keeps its title. An object or array under one of them is still searched for
        // ids.
        static const std::set<std::string> textKeys{"name", "settingsName", "title", "description", "author"};
        for (auto& [key, member] : value.items())
            if (!(member.is_string() && textKeys.count(key))) renameIds(member, renamed);
    }
}

// Appends each string found under a "paramId" key, at any depth and with repeats. The repeats do
// no harm, because remapStrandIds() keeps one new id for each old one.
void collectParameterIds(const json& value, std::vector<std::string>& ids) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // A "paramId" that is not a string is searched like any other member.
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
    // Object sections are already keyed and pass through. Other values pass too, and mergeStrand()
    // skips whatever is not an object.
    if (!section.is_array()) return section;
    json keyed = json::object();
    // When two elements share an id, the later one replaces the earlier.
    for (const json& element : section)
        if (element.is_object() && element.contains(idKey) && element.at(idKey).is_string())
            keyed[element.at(idKey).get<std::string>()] = element;
    return keyed;
}

// Expects a strand whose ids are already fresh, as remapStrandIds() returns it. Shaders and
// sources go in first, because connections and parameters refer to nodes by id. The result holds
// the ids reported by the two node loaders, shaders before sources; connections add none.
std::vector<std::string> mergeStrand(const json& strand) {
    std::vector<std::string> ids;
    auto section = [&](const char* key, const char* idKey) {
        // A missing section becomes a null value, which fails the is_object() tests below, so a
        // strand may leave out whichever sections it does not need.
        auto found = strand.find(key);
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

// Writes the whole graph, not a selection. The strand is registered with the library only once its
// file is written, so a failed save leaves no entry for it.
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
    // `error` carries the outcome of both stages: text from dump() stops the write from being
    // tried, and otherwise replaceContents() may fill it for the log below.
    if (error.empty() && SafeFile::replaceContents(path, text, error)) {
        StrandService::getService()->registerStrand(std::make_shared<AvailableStrand>(name, path, previewPath, generateId()));
        return true;
    }
    logMessage("Problem saving config.");
    ofLogError("ConfigService") << "Could not save strand " << path << ": " << error;
    return false;
}

// Gives an empty list when the file cannot be read, does not parse or holds something other than
// an object. An empty list can also mean a strand that added no nodes.
std::vector<std::string> ConfigService::loadStrandFile(const std::string& path) {
    std::string text;
    if (SafeFile::readAll(path, text) != SafeFile::ReadResult::Read) {
        // Copied before anything is printed, since stream output may itself change errno.
        int code = errno;
        std::cerr << "Error opening file: " << path << std::endl;
        std::cerr << "Error code: " << code << " (" << std::strerror(code) << ")" << std::endl;
        return {};
    }
    std::string why;
    json document = JsonText::parse(text, why);
    if (document.is_discarded()) {
        logMessage("Could not load chainer file for %s: %s.", path.c_str(), why.c_str());
        return {};
    }
    // Only the object form is read from files.
    json strand = remapStrandIds(document);
    if (!strand.is_object()) return {};
    // mergeStrand() would accept array sections too, so they are taken out here. "parameters"
    // needs no such step because mergeStrand() already insists on an object there.
    for (const char* key : {"shaders", "sources", "connections"})
        if (strand.contains(key) && !strand[key].is_object()) strand.erase(key);
    return mergeStrand(strand);
}

// Unlike loadStrandFile(), this keeps array sections, which mergeStrand() turns into keyed
// objects.
std::vector<std::string> ConfigService::loadStrandFromJson(const std::string& text) {
    std::string why;
    json document = JsonText::parse(text, why);
    if (document.is_discarded()) {
        logMessage("Could not parse strand JSON: %s", why.c_str());
        return {};
    }
    json strand = remapStrandIds(document);
    if (!strand.is_object()) return {};
    return mergeStrand(strand);
}

// Works on a copy in four passes: collect the old ids, choose a new one for each, replace them
// where they stand as text values, then rebuild the section keys. Nodes already in the graph are
// thus not addressed by the ids of an incoming strand, and the same strand can be loaded
// repeatedly.
json ConfigService::remapStrandIds(const json& strand) {
    std::vector<std::string> nodeIds;
    if (strand.is_object()) {
        for (const char* key : {"shaders", "sources", "connections"}) {
            auto section = strand.find(key);
            if (section == strand.end()) continue;
            if (section->is_object()) {
                for (const auto& [id, value] : section->items()) nodeIds.push_back(id);
            } else if (section->is_array()) {
                for (const json& element : *section) {
                    if (!element.is_object()) continue;
                    // One element may carry several of these keys, and each id found is collected.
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

    // Structural, not textual: node ids are the keys of the three sections, and node and parameter
    // ids are text values that refer to them.
    Renames renamed;
    // emplace() keeps the first entry for an id, so an id listed twice still maps to one new id
    // and its references stay together. An empty id is passed over, or every empty text value in
    // the strand would be replaced.
    for (const std::string& id : nodeIds)
        if (!id.empty()) renamed.emplace(id, generateId());
    // Node ids are entered first, so a parameter id equal to a node id takes the node's new id.
    for (const std::string& id : parameterIds) {
        size_t dash = id.rfind('-');
        // Only the part after the last dash is replaced: "blur-size-1a2b" keeps "blur-size" and
        // gets a new ending, while "size", having no dash, gains one.
        std::string fresh = (dash == std::string::npos ? id : id.substr(0, dash)) + "-" + randomHex(4);
        if (!id.empty()) renamed.emplace(id, fresh);
    }
    json remapped = strand;
    // This completes array sections, whose ids are values. Object sections still have their old
    // keys afterwards.
    renameIds(remapped, renamed);
    if (remapped.is_object()) {
        for (const char* key : {"shaders", "sources", "connections"}) {
            auto section = remapped.find(key);
            if (section == remapped.end() || !section->is_object()) continue;
            // A JSON object's keys cannot be changed in place, so the members move into a new
            // object that then replaces the section. A key without a new id, such as an empty one,
            // is kept.
            json keyed = json::object();
            for (auto& [id, member] : section->items()) {
                auto found = renamed.find(id);
                keyed[found == renamed.end() ? id : found->second] = std::move(member);
            }
            *section = std::move(keyed);
        }
    }
    return remapped;
}
