/*
 * Owns the graph: it registers effects, connects nodes, renders the chains for each frame, copies
 * nodes and turns the graph into workspace JSON and back. A connection is recorded in three
 * places, the start's outputs, the end's inputs and the connections map, and makeConnection and
 * removeConnection keep these in step. processFrame begins at the connections that leave a video
 * source and lets traverseFrame walk on from there. On loading, effects and sources must be
 * registered before loadConnections looks up their ids. Nodes of a type that cannot be made are
 * held as raw JSON in keptShaders and keptConnections and written back on saving.
 */
#include "engine/graph/ShaderChainerService.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/EngineHooks.h"
#include "engine/core/Identifiers.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/graph/EffectFactory.h"
#include "engine/gui/GraphGui.h"
#include "engine/graph/Settings.h"
#include "engine/kit/ofFbo.h"
#include "engine/core/JsonMember.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/sources/VideoSourceSettings.h"

ShaderChainerService* ShaderChainerService::getService() {
    return serviceInstance<ShaderChainerService>([](ShaderChainerService& service) { service.setup(); });
}

void ShaderChainerService::setup() {}

// ---- Registry --------------------------------------------------------------------------------

void ShaderChainerService::addShader(std::shared_ptr<Shader> shader) {
    // Registration gives the effect what it needs to render inside the graph: a feedback
    // destination, a canvas, a selector that matches its type, the map entry and the resolution
    // subscription. The program is not loaded here, since setup is run by the factory.
    if (!shader) {
        logMessage("Tried to add a null Shader");
        return;
    }
    const std::string id = shader->shaderId;
    if (auto found = shaders.find(id); found != shaders.end()) {
        logMessage("Reregistering Shader %s", id.c_str());
        // One id renders as one effect: an older object under it is removed with its connections, and
        // the same object keeps only the subscription made below.
        if (found->second && found->second != shader) {
            // A copy: removeShader erases the map entry, which must not take its argument with it.
            std::shared_ptr<Shader> previous = found->second;
            removeShader(previous, true);
        } else {
            shader->resolutionSubscription.unsubscribe();
        }
    }

    // Must come after the removal above: removeShader clears feedback state under this same id and
    // would take the new destination with it.
    FeedbackSourceService* feedback = FeedbackSourceService::instance();
    // Starts with default source settings; makeConnection replaces them when the effect gets an
    // input.
    std::shared_ptr<FeedbackSource> destination = feedback->make(id, makeVideoSourceSettings());
    feedback->registerFeedbackSource(destination);
    shader->feedbackDestination = destination;

    shader->allocateCanvas();

    // The selector stores its number in three forms that have to agree. Type 7 gives 7.0, 7 and
    // true; type 0 gives 0.0, 0 and false.
    if (shader->shaderSettings && shader->shaderSettings->selector) {
        Parameter& selector = *shader->shaderSettings->selector;
        const ShaderType type = shader->type();
        selector.value = static_cast<float>(type);
        selector.intValue = static_cast<int32_t>(type);
        selector.boolValue = selector.value > 0.0001f;
    }

    shaders[id] = shader;

    // The callback holds a weak pointer because the subscription belongs to the effect itself; a
    // shared one would keep a removed effect alive through its own callback.
    std::weak_ptr<Shader> weak = shader;
    shader->resolutionSubscription = LayoutStateService::getService()->subscribeResolutionChanged([weak] {
        if (auto alive = weak.lock()) {
            // The canvas comes first, so setup finds it at the new size.
            alive->allocateCanvas();
            alive->setup();
        }
    });
    markWorkspaceDirty();
}

std::shared_ptr<Shader> ShaderChainerService::createShader(ShaderType type) {
    // The number 0 serves as a config that is no JSON object, which Settings::load ignores, so the
    // effect starts with its defaults. When the type cannot be made, addShader logs the null and
    // the caller receives it.
    std::shared_ptr<Shader> shader = makeShader(type, generateId(), nlohmann::json(0));
    addShader(shader);
    return shader;
}

// Undoes addShader and clears the effect out of the services that know it. It acts on the
// registered object alone, and `eraseFromRegistry` is false when the caller is walking the map and
// empties it afterwards.
void ShaderChainerService::removeShader(const std::shared_ptr<Shader>& given, bool eraseFromRegistry) {
    // Held here: the caller's pointer may live in the map entry that is erased below.
    const std::shared_ptr<Shader> shader = given;
    if (!shader) {
        logMessage("Tried to remove a null Shader");
        return;
    }
    const std::string id = shader->shaderId;
    auto found = shaders.find(id);
    // A stale object under a re-used id must not take the registered one's state with it.
    if (found == shaders.end() || found->second != shader) {
        logMessage("Tried to remove Shader %s, but it doesn't exist", id.c_str());
        return;
    }

    shader->resolutionSubscription.unsubscribe();
    // Replaced by an empty subscription, so the destructor's unsubscribe finds nothing left to
    // end.
    shader->resolutionSubscription = observable::infinite_subscription();
    // Comes before the connections are removed: removeConnection then finds this canvas
    // unallocated and clears just those of the successors that lose their main input.
    shader->releaseFrameBuffers();

    FeedbackSourceService* feedback = FeedbackSourceService::instance();
    feedback->removeConsumer(id);
    if (shader->feedbackDestination) {
        feedback->removeFeedbackSource(shader->feedbackDestination->id);
        shader->feedbackDestination = nullptr;
    } else {
        logMessage("Warning: Shader %s (%s) did not have a feedbackDestination pointer during removal.",
                   shader->name().c_str(), id.c_str());
    }

    shader->unregisterParameters();
    // Has to run while the effect's own inputs and outputs are still filled, since the connection
    // ids are collected from them.
    removeConnectionsOf(shader);
    GraphGui::instance()->removeNodeView(shader);

    ParameterService* parameterService = ParameterService::getService();
    if (shader->shaderSettings)
        for (const auto& p : shader->shaderSettings->parameters)
            if (p && p->favorited) parameterService->removeFavorite(p);

    // The local shared pointer keeps the effect alive past this erase for the comparison below.
    if (eraseFromRegistry) shaders.erase(id);
    if (selectedConnectable == shader) selectedConnectable = nullptr;
    parameterService->removeStageShader(id);
    markWorkspaceDirty();
}

// Gives the new effect a new id and default values; what carries over is the connections. They are
// moved before the old effect is removed, because removing it first would delete the very records
// transferConnections reads. A connection the new type cannot take, such as a side chain on a type
// without the auxiliary slot, is refused and goes away with the old effect.
std::shared_ptr<Shader> ShaderChainerService::replaceShader(const std::shared_ptr<Shader>& old, ShaderType type) {
    if (!old) {
        logMessage("Tried to replace a null Shader");
        return nullptr;
    }
    std::shared_ptr<Shader> replacement = createShader(type);
    if (!replacement) return nullptr;  // the old effect stays as it was
    transferConnections(old, replacement);
    removeShader(old, true);
    return replacement;
}

void ShaderChainerService::clear() {
    // Passes false because erasing an entry would invalidate the iterator of this loop; the map is
    // emptied once the loop is done.
    for (const auto& [id, shader] : shaders)
        if (shader) removeShader(shader, false);
    shaders.clear();
    connections.clear();
    selectedConnectable = nullptr;
    // Kept nodes belong to the workspace being cleared; left in place, they would be saved into
    // the next one.
    keptShaders = nullptr;
    keptConnections = nullptr;
}

nlohmann::json ShaderChainerService::keptNodes() const {
    // The JSON library reads a list of pairs that each begin with a string as an object, so this
    // yields {"shaders": {...}, "connections": {...}}. Both members are present even when nothing
    // is kept, and restoreKeptNodes takes the result back.
    return {{"shaders", keptShaders ? *keptShaders : nlohmann::json::object()},
            {"connections", keptConnections ? *keptConnections : nlohmann::json::object()}};
}

void ShaderChainerService::restoreKeptNodes(const nlohmann::json& kept) {
    if (!kept.is_object()) return;
    for (const char* key : {"shaders", "connections"}) {
        auto section = kept.find(key);
        // An empty section is skipped as well, so the held pointer stays null when there is
        // nothing to keep.
        if (section == kept.end() || !section->is_object() || section->empty()) continue;
        std::shared_ptr<nlohmann::json>& held = std::string(key) == "shaders" ? keptShaders : keptConnections;
        if (!held) held = std::make_shared<nlohmann::json>(nlohmann::json::object());
        // Merges instead of replacing: with "a" and "b" held and "b" and "c" restored, "a" stays,
        // "b" is overwritten and "c" is added.
        for (const auto& [id, member] : section->items()) (*held)[id] = member;
    }
}

bool ShaderChainerService::isKeptShader(const std::string& id) const {
    // A registered effect wins over a kept entry with the same id, the same rule config applies
    // when it writes the section.
    return keptShaders && keptShaders->contains(id) && !shaders.count(id);
}

std::shared_ptr<Shader> ShaderChainerService::shaderForId(const std::string& id) {
    auto found = shaders.find(id);
    return found == shaders.end() ? nullptr : found->second;
}

// Returns a separate list, so a caller may add or remove effects while walking it.
std::vector<std::shared_ptr<Shader>> ShaderChainerService::allShaders() {
    std::vector<std::shared_ptr<Shader>> all;
    all.reserve(shaders.size());
    for (const auto& [id, shader] : shaders)
        if (shader) all.push_back(shader);
    // Oldest second first; within one second, in the order of construction.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->creationOrder < b->creationOrder;
    });
    return all;
}

void ShaderChainerService::selectConnectable(std::shared_ptr<Connectable> node) {
    selectedConnectable = std::move(node);
}

void ShaderChainerService::clearSelection() {
    selectedConnectable = nullptr;
}

void ShaderChainerService::subscribeGraphChanged(std::function<void()> callback) {
    // Never ended: the callback lives as long as the service.
    graphChangedSubject->subscribe(std::move(callback));
}

// Builds the effect without registering it. A null result means the type cannot be made:
// createShader passes that on, and loadShaders keeps the node's JSON instead.
std::shared_ptr<Shader> ShaderChainerService::makeShader(ShaderType type, std::string shaderId, nlohmann::json config) {
    return makeEffect(type, std::move(shaderId), std::move(config));
}

// ---- Connections -----------------------------------------------------------------------------

std::shared_ptr<Connection> ShaderChainerService::makeConnection(const std::shared_ptr<Connectable>& start,
                                                                 const std::shared_ptr<Connectable>& end,
                                                                 ConnectionType type, int32_t outputSlot,
                                                                 int32_t inputSlot, bool markDirty) {
    // Every check comes before the first change, so a refused connection returns null and leaves
    // the graph, including whatever occupies the input slot, as it was.
    if (!start || !end) {
        logMessage("Tried to make a connection with a missing %s", start ? "end" : "start");
        return nullptr;
    }
    auto endShader = std::dynamic_pointer_cast<Shader>(end);
    if (!endShader) {
        logMessage("Tried to connect into %s, which is not an effect", end->connId().c_str());
        return nullptr;
    }
    if (type != ConnectionType_Shader && type != ConnectionType_VideoSource) {
        logMessage("Tried to make a connection of unknown type %d", static_cast<int>(type));
        return nullptr;
    }
    const std::string startId = start->connId();
    const std::string endId = end->connId();
    auto startShader = std::dynamic_pointer_cast<Shader>(start);
    // Each comparison demands that the type and the kind of start agree in both directions. A
    // video source type with an effect as start fails, and so does an effect type with a video
    // source as start.
    if ((type == ConnectionType_Shader) != (startShader != nullptr) ||
        (type == ConnectionType_VideoSource) != (start->connectableType() == ConnectableType_VideoSource)) {
        logMessage("Refused connection %s -> %s: type %d does not match its start", startId.c_str(), endId.c_str(),
                   static_cast<int>(type));
        return nullptr;
    }
    // Slots count from 0, so an effect with the default inputCount of 1 accepts slot 0 and refuses
    // slot 1.
    if (inputSlot < 0 || inputSlot >= end->inputCount()) {
        logMessage("Refused connection %s -> %s: no input slot %d", startId.c_str(), endId.c_str(),
                   static_cast<int>(inputSlot));
        return nullptr;
    }
    // Besides the main slot, the auxiliary one is accepted, but just from an effect whose type
    // offers it; a video source has the main slot alone.
    const bool isAuxiliary = outputSlot == auxiliaryOutputSlot && startShader && startShader->allowsAuxiliary();
    if (outputSlot != mainOutputSlot && !isAuxiliary) {
        logMessage("Refused connection %s -> %s: no output slot %d", startId.c_str(), endId.c_str(),
                   static_cast<int>(outputSlot));
        return nullptr;
    }
    // Compares objects, not ids, so a stale node whose id now belongs to another object is refused
    // too.
    if (!isRegistered(start) || !isRegistered(end)) {
        logMessage("Refused connection %s -> %s: the %s is not in the graph", startId.c_str(), endId.c_str(),
                   isRegistered(start) ? "end" : "start");
        return nullptr;
    }
    // traverseFrame and lastShaderDownstream recurse along the outputs without a visited set, so a
    // cycle in the graph would make them run without end.
    if (wouldCloseCycle(start, end)) {
        logMessage("Refused connection %s -> %s: it would close a cycle", startId.c_str(), endId.c_str());
        return nullptr;
    }

    // An input slot holds one connection, so a new one takes the place of the old. An output slot
    // holds a list and can feed several nodes.
    if (auto occupied = end->inputs.find(inputSlot); occupied != end->inputs.end() && occupied->second) {
        logMessage("Breaking Connection");
        removeConnection(occupied->second->id);
    }

    auto connection = std::make_shared<Connection>(start, end, type, outputSlot, inputSlot);
    // These three records must be written together; removeConnection takes the same three apart.
    start->outputs[outputSlot].push_back(connection);
    end->inputs[inputSlot] = connection;
    connections[connection->id] = connection;

    // The feedback source follows the video settings the new start reports. For an effect with no
    // source upstream these are newly made defaults.
    if (endShader->feedbackDestination) endShader->feedbackDestination->settings = start->sourceSettings();

    ParameterService* parameterService = ParameterService::getService();
    // The stage mark travels down the chain: when the start is marked, toggling both ends takes it
    // off the start and gives it to an end that was unmarked.
    if (parameterService->isStageShader(start->connId())) {
        parameterService->toggleStageShader(start->connId());
        parameterService->toggleStageShader(end->connId());
    }
    // loadConnections passes false, since what it makes comes from the stored section and is no
    // edit.
    if (markDirty) markWorkspaceDirty();
    return connection;
}

void ShaderChainerService::removeConnection(const std::string& id) {
    auto found = connections.find(id);
    if (found == connections.end()) {
        logMessage("Connection %s not found", id.c_str());
        return;
    }
    if (!found->second) {
        logMessage("Removing null Connection");
        connections.erase(found);
        return;
    }
    // Held until the end of the method: `id` may be a reference into this connection, as it is
    // when makeConnection breaks an occupied slot, and the erasures below drop its other owners.
    std::shared_ptr<Connection> connection = found->second;
    std::shared_ptr<Connectable> end = connection->end;
    const int32_t inputSlot = connection->inputSlot;

    if (const std::shared_ptr<Connectable>& start = connection->start) {
        if (auto slot = start->outputs.find(connection->outputSlot); slot != start->outputs.end()) {
            std::erase(slot->second, connection);
            // Slots without connections are dropped, so an empty outputs map means that nothing is
            // connected; lastShaderDownstream relies on this.
            if (slot->second.empty()) start->outputs.erase(slot);
        }
    }
    if (end) {
        auto held = end->inputs.find(inputSlot);
        // The slot may by now hold a different connection, which must stay; it is erased only when
        // it holds this object or one with the same id.
        if (held != end->inputs.end() && (held->second == connection || (held->second && held->second->id == id)))
            end->inputs.erase(held);
    }
    connections.erase(id);

    // Without a main input the effect is no longer traversed, and its canvas would go on showing
    // the last frame. The check on the slot comes after the erasure above, so an effect still fed
    // through it is left alone.
    if (clearOnDisconnect && end && inputSlot == mainInputSlot && !end->inputs.count(mainInputSlot)) {
        auto endShader = std::dynamic_pointer_cast<Shader>(end);
        if (endShader && endShader->canvas && endShader->canvas->isAllocated()) endShader->clearCanvas();
    }
    markWorkspaceDirty();
}

void ShaderChainerService::removeConnectionsOf(const std::shared_ptr<Connectable>& node) {
    if (!node) {
        logMessage("Tried to remove the connections of a null node");
        return;
    }
    // Ids are collected first because removeConnection erases from the same inputs and outputs
    // these loops walk.
    std::vector<std::string> ids;
    for (const auto& [slot, connection] : node->inputs)
        if (connection) ids.push_back(connection->id);
    for (const auto& [slot, list] : node->outputs)
        for (const auto& connection : list)
            if (connection) ids.push_back(connection->id);
    for (const std::string& id : ids) removeConnection(id);
    markWorkspaceDirty();
}

// Makes new connections for `to` with the slots of the old ones. The incoming connections of
// `from` stay in place, since a start can feed both nodes, while each outgoing one is broken when
// `to` takes over its input slot.
void ShaderChainerService::transferConnections(const std::shared_ptr<Connectable>& from,
                                               const std::shared_ptr<Connectable>& to) {
    if (!from || !to) {
        logMessage("Tried to transfer connections with a missing node");
        return;
    }
    const auto inputs = from->inputs;
    for (const auto& [slot, connection] : inputs)
        if (connection)
            makeConnection(connection->start, to, connection->type, connection->outputSlot, connection->inputSlot,
                           true);

    // Collected into a separate list, because makeConnection breaks the old connection at the
    // end's slot and so changes from->outputs during the loop below.
    std::vector<std::pair<int32_t, std::shared_ptr<Connection>>> outgoing;
    for (const auto& [slot, list] : from->outputs)
        for (const auto& connection : list)
            if (connection) outgoing.emplace_back(slot, connection);
    // Taken from the old node's kind, so makeConnection refuses the outgoing connections when the
    // new node is of the other kind.
    const ConnectionType outgoingType =
        from->connectableType() == ConnectableType_VideoSource ? ConnectionType_VideoSource : ConnectionType_Shader;
    for (const auto& [slot, connection] : outgoing)
        makeConnection(to, connection->end, outgoingType, slot, connection->inputSlot, true);
}

std::vector<std::shared_ptr<Connection>> ShaderChainerService::allConnections() {
    std::vector<std::shared_ptr<Connection>> all;
    all.reserve(connections.size());
    for (const auto& [id, connection] : connections) all.push_back(connection);
    return all;
}

// A node counts as registered when its service returns this very object for its id. Anything that
// is neither an effect nor a video source does not.
bool ShaderChainerService::isRegistered(const std::shared_ptr<Connectable>& node) {
    if (auto shader = std::dynamic_pointer_cast<Shader>(node)) return shaderForId(shader->shaderId) == shader;
    if (auto source = std::dynamic_pointer_cast<VideoSource>(node))
        return VideoSourceService::getService()->videoSourceForId(source->id) == source;
    return false;
}

// Asks whether the start can already be reached from the end. With A -> B -> C in place, the new
// connection C -> A is refused because walking down from A arrives at C. A node connected to
// itself counts as a cycle as well.
bool ShaderChainerService::wouldCloseCycle(const std::shared_ptr<Connectable>& start,
                                           const std::shared_ptr<Connectable>& end) {
    return start == end || reachesDownstream(end, start);
}

// Uses a stack of its own instead of recursion and expands a node once, even when several branches
// meet in it. It follows the outputs of every slot, side chains included. `from` is not compared
// with `to` at the start, which is why wouldCloseCycle tests equality separately.
bool ShaderChainerService::reachesDownstream(const std::shared_ptr<Connectable>& from,
                                             const std::shared_ptr<Connectable>& to) {
    std::unordered_set<const Connectable*> visited{from.get()};
    std::vector<const Connectable*> pending{from.get()};
    while (!pending.empty()) {
        const Connectable* node = pending.back();
        pending.pop_back();
        for (const auto& [slot, list] : node->outputs) {
            for (const auto& connection : list) {
                if (!connection || !connection->end) continue;
                const Connectable* next = connection->end.get();
                if (next == to.get()) return true;
                if (visited.insert(next).second) pending.push_back(next);
            }
        }
    }
    return false;
}

// ---- Copy and paste ----------------------------------------------------------------------------

namespace {
// Copies the values of `from`'s Parameters onto `to`'s, position by position. Colours are copied
// by value: a copy never shares the colour record of the node it was made from. MIDI bindings stay
// with the node they were made for: one control drives one Parameter, so the copy shows none.
// Nothing is registered or unregistered.
void copyParameterValues(Settings& to, const Settings& from) {
    // Pairs by position, so both lists must come from nodes of the same type, which list their
    // Parameters in the same order. Entries beyond the shorter list, and pairs with a null on
    // either side, are left alone.
    for (size_t i = 0; i < to.parameters.size() && i < from.parameters.size(); ++i) {
        const std::shared_ptr<Parameter>& target = to.parameters[i];
        const std::shared_ptr<Parameter>& origin = from.parameters[i];
        if (!target || !origin) continue;
        target->value = origin->value;
        target->intValue = origin->intValue;
        target->boolValue = origin->boolValue;
        target->favorited = origin->favorited;
        target->settingsName = origin->settingsName;
        if (origin->color) target->color = std::make_shared<std::array<float, 4>>(*origin->color);
    }
}

// A saved state without its Parameters' ids, at any depth, so that loading it into another node
// cannot rekey that node's Parameters onto the ids of the node it was taken from.
void stripParameterIds(nlohmann::json& value) {
    // For example {"param": {"Size": {"paramId": "a", "value": 1}}} becomes {"param": {"Size":
    // {"value": 1}}}. Strings and numbers end the recursion.
    if (value.is_object()) {
        value.erase("paramId");
        for (auto& [key, member] : value.items()) stripParameterIds(member);
    } else if (value.is_array()) {
        for (auto& member : value) stripParameterIds(member);
    }
}

// A saved state without its Parameters' ids, and with the copy's own id.
nlohmann::json forCopy(nlohmann::json state, const std::string& id) {
    stripParameterIds(state);
    // Sets the outermost "id" alone; nested members called "id" stay as saved.
    if (state.is_object()) state["id"] = id;
    return state;
}

// The "Device" value of a webcam source, 0 when it has none.
int deviceOf(VideoSource& listed) {
    if (std::shared_ptr<Settings> settings = listed.settings())
        for (const auto& parameter : settings->parameters)
            if (parameter && parameter->name == "Device") return parameter->intValue;
    return 0;
}

// A new, registered copy of a listed source, made from its saved state (text, paths, icon choice,
// settings); null for the animated text kinds, which are not copied.
std::shared_ptr<VideoSource> copySource(VideoSource& listed) {
    VideoSourceService* service = VideoSourceService::getService();
    std::shared_ptr<VideoSource> copy;
    const std::string id = generateId(), name = listed.name();
    if (listed.type == VideoSourceType_Shader) {
        nlohmann::json state = listed.serialize();
        // A source of this type saves its effect under "shader", so the Parameter ids to remove
        // are in there. The check comes first because operator[] would add a missing member or
        // throw on a value that is no object.
        if (state.is_object() && state.contains("shader")) stripParameterIds(state["shader"]);
        auto type = state.is_object() ? state.value("shaderSourceType", ShaderSourceType{0}) : ShaderSourceType{0};
        copy = service->makeShaderVideoSource(type, listed.position, id, state);
    } else {
        const nlohmann::json state = forCopy(listed.serialize(), id);
        const std::string path = state.is_object() ? state.value("path", std::string()) : std::string();
        switch (listed.type) {
            case VideoSourceType_Webcam:
                copy = service->makeWebcamVideoSource(name, deviceOf(listed), listed.position, id, state);
                break;
            case VideoSourceType_File: copy = service->makeFileVideoSource(name, path, listed.position, id, state); break;
            case VideoSourceType_Image: copy = service->makeImageVideoSource(name, path, listed.position, id, state); break;
            case VideoSourceType_Icon: copy = service->makeIconVideoSource(name, listed.position, id, state); break;
            case VideoSourceType_Text:
                copy = service->makeTextVideoSource(VideoSourceType_Text, name, listed.position, id, state);
                break;
            case VideoSourceType_Library: copy = service->makeLibraryVideoSource(state, listed.position, id); break;
            default: break;  // typewriter and scrolling text
        }
    }
    if (!copy) return nullptr;
    std::shared_ptr<Settings> from = listed.settings();
    std::shared_ptr<Settings> to = copy->settings();
    // Applied after the state was loaded, so the live values of the listed source have the last
    // word.
    if (from && to) copyParameterValues(*to, *from);
    copy->position = listed.position;
    // The copy must be registered before pasteConnectables connects it, since makeConnection
    // refuses nodes that are not in the graph.
    service->addVideoSource(copy, copy->id, nullptr);
    return copy;
}
}  // namespace

std::vector<std::shared_ptr<Connectable>> ShaderChainerService::pasteConnectables(
    const std::vector<std::shared_ptr<Connectable>>& nodes) {
    // Works in two passes: first every node is copied, then the connections are made. A connection
    // between two pasted nodes thus finds both copies whatever their order in the list.
    std::vector<std::shared_ptr<Connectable>> pasted;
    std::map<const Connectable*, std::shared_ptr<Connectable>> copies;
    for (const auto& node : nodes) {
        if (!node) continue;
        std::shared_ptr<Connectable> copy;
        if (auto listed = std::dynamic_pointer_cast<Shader>(node)) {
            std::shared_ptr<Shader> effect = createShader(listed->type());
            if (effect && effect->shaderSettings && listed->shaderSettings) {
                // The position is copied by hand because x and y are not in the `parameters` list
                // that copyParameterValues walks.
                effect->shaderSettings->x->setValue(listed->shaderSettings->x->value);
                effect->shaderSettings->y->setValue(listed->shaderSettings->y->value);
                copyParameterValues(*effect->shaderSettings, *listed->shaderSettings);
            }
            copy = effect;
        } else if (auto source = std::dynamic_pointer_cast<VideoSource>(node)) {
            copy = copySource(*source);
        }
        // A node that could not be copied is left out of the result and of the lookup, so
        // connections from it start at the original node.
        if (!copy) continue;
        copies[node.get()] = copy;
        pasted.push_back(copy);
    }
    for (const auto& node : nodes) {
        auto copy = node ? copies.find(node.get()) : copies.end();
        if (copy == copies.end()) continue;
        const auto inputs = node->inputs;
        for (const auto& [slot, connection] : inputs) {
            if (!connection) continue;
            auto copiedStart = copies.find(connection->start.get());
            // Pasting B alone from A -> B gives a copy that A feeds as well; pasting both makes
            // the connection run from A's copy to B's copy. Outputs into nodes that were not
            // pasted are not made, because they would take the input slot away from the original.
            std::shared_ptr<Connectable> start = copiedStart != copies.end() ? copiedStart->second : connection->start;
            makeConnection(start, copy->second, connection->type, connection->outputSlot, connection->inputSlot, true);
        }
    }
    return pasted;
}

// Collects everything connected to the node, upstream and downstream, depth first with inputs
// before outputs. Starting at B in A -> B -> C lists the nodes B, A, C and the connections A -> B,
// B -> C. The two sets end the walk, since every connection is met from both of its ends.
Strand ShaderChainerService::strandForConnectable(const std::shared_ptr<Connectable>& node) {
    Strand strand;
    std::set<const Connectable*> visited;
    std::set<std::string> connectionIds;
    std::function<void(const std::shared_ptr<Connectable>&)> visit = [&](const std::shared_ptr<Connectable>& next) {
        if (!next || !visited.insert(next.get()).second) return;
        strand.connectables.push_back(next);
        for (const auto& [slot, connection] : next->inputs) {
            if (!connection || !connectionIds.insert(connection->id).second) continue;
            strand.connections.push_back(connection);
            visit(connection->start);
        }
        for (const auto& [slot, list] : next->outputs) {
            for (const auto& connection : list) {
                if (!connection || !connectionIds.insert(connection->id).second) continue;
                strand.connections.push_back(connection);
                visit(connection->end);
            }
        }
    };
    visit(node);
    strand.name = Strand::strandName(strand.connectables);
    return strand;
}

// ---- Evaluation ------------------------------------------------------------------------------

void ShaderChainerService::processFrame() {
    // Broken entries are noted here and erased after the loop, because erasing inside it would
    // invalidate the iterator.
    std::vector<std::string> erased;
    std::vector<std::shared_ptr<Connection>> roots;
    for (const auto& [id, connection] : connections) {
        if (!connection) {
            erased.push_back(id);
            continue;
        }
        if (!connection->start || !connection->end) {
            logMessage("Bad connection found, deleting - %s", id.c_str());
            erased.push_back(id);
        }
        if (connection->type == ConnectionType_VideoSource) roots.push_back(connection);
    }
    for (const std::string& id : erased) connections.erase(id);

    // Walks a list of its own, so an effect that changes connections while it shades does not
    // disturb the loop.
    for (const auto& root : roots) {
        if (root->inputSlot != mainInputSlot) continue;  // a secondary input is read when its effect shades
        auto source = std::dynamic_pointer_cast<VideoSource>(root->start);
        auto first = std::dynamic_pointer_cast<Shader>(root->end);
        if (source && first) {
            // A disabled source still has its chain traversed. That turns the canvases transparent
            // instead of leaving the last picture on them, and lets effects that shade without an
            // active source go on.
            first->parentInactive = !source->enabled;
            first->traverseFrame(source->frame(), 0);
            continue;
        }
        // Reached when an end is missing or is of the wrong kind. A missing end was already logged
        // in the loop above, so the message is written for the other case.
        if (root->start && root->end) logMessage("Bad connection found, deleting - %s", root->id.c_str());
        removeConnection(root->id);
    }
}

// When the effect branches, the branch visited last decides. If A feeds B and then C, and C feeds
// D, the result moves from A to B and then to D. An effect with no effect downstream is its own
// last one, and null gives null.
std::shared_ptr<Shader> ShaderChainerService::lastShaderDownstream(const std::shared_ptr<Shader>& shader) {
    if (!shader || shader->outputs.empty()) return shader;
    std::shared_ptr<Shader> last = shader;
    for (const auto& [slot, list] : shader->outputs) {
        for (const auto& connection : list) {
            auto next = connection ? std::dynamic_pointer_cast<Shader>(connection->end) : nullptr;
            if (!next) continue;
            if (auto found = lastShaderDownstream(next)) last = found;
        }
    }
    return last;
}

// ---- Workspace -------------------------------------------------------------------------------

nlohmann::json ShaderChainerService::serializeShader(Shader& shader) {
    // The settings JSON is the base, so "param" and "osc" stand beside the node's own members.
    // loadShaders hands the same object to the factory, loadOptionalShaders and Settings::load,
    // each of which picks out its part.
    nlohmann::json json = shader.shaderSettings ? shader.shaderSettings->serialize() : nlohmann::json::object();
    json["shaderType"] = static_cast<int32_t>(shader.type());
    const auto& settings = shader.shaderSettings;
    json["shaderId"] = settings ? settings->shaderId : shader.shaderId;
    // The graph view decides which position is saved; it is given the stored one, or 0 where the
    // settings have none.
    const auto [x, y] = GraphGui::instance()->positionToSave(shader.shaderId, settings && settings->x ? settings->x->value : 0.0f,
                                                             settings && settings->y ? settings->y->value : 0.0f);
    json["x"] = static_cast<double>(x);
    json["y"] = static_cast<double>(y);
    nlohmann::json optional = shader.optionalShaders.serialize();
    // Without optional effects to store the member is left out, and loadOptionalShaders then finds
    // nothing to apply.
    if (!optional.is_null()) json["optionalShaders"] = std::move(optional);
    return json;
}

nlohmann::json ShaderChainerService::config() {
    // Stays JSON null when there is nothing to save. loadShaders copes with that, since items()
    // over null yields no entries.
    nlohmann::json section;
    for (const auto& [id, shader] : shaders) {
        if (!shader) continue;
        nlohmann::json member = serializeShader(*shader);
        if (member.is_object()) section[id] = std::move(member);
    }
    if (keptShaders)
        for (const auto& [id, member] : keptShaders->items())
            if (!shaders.count(id)) section[id] = member;
    return section;
}

void ShaderChainerService::loadConfig(const nlohmann::json& section) { loadShaders(section); }

std::vector<std::string> ShaderChainerService::loadShaders(const nlohmann::json& section) {
    // Collects the ids of the effects that were made; kept nodes are not among them.
    std::vector<std::string> made;
    for (const auto& [key, member] : section.items()) {
        // A missing "shaderType" reads as null, so it fails with the library's type error.
        const ShaderType type = jsonInt32(jsonMember(member, "shaderType"), "\"shaderType\"", 0);
        std::shared_ptr<Shader> shader = makeShader(type, key, member);
        if (!shader) {
            // Made by a newer build, or by hand: the node goes back into the file as it came.
            logMessage("Keeping Shader %s of type %d, which this build cannot make, as it was", key.c_str(),
                       static_cast<int>(type));
            if (!keptShaders) keptShaders = std::make_shared<nlohmann::json>(nlohmann::json::object());
            (*keptShaders)[key] = member;
            continue;
        }
        // A node kept earlier under this id can be made now, so its raw copy must go.
        if (keptShaders) keptShaders->erase(key);
        // Registered before its stored state is applied: addShader replaces an older effect of the
        // same id first, so that effect's removal cannot undo what is loaded below.
        addShader(shader);
        shader->loadOptionalShaders(member);
        auto x = member.find("x");
        auto y = member.find("y");
        // The position is applied as a pair: when either number is missing or of another type,
        // both stay as they were. It is set here because x and y are outside the list
        // Settings::load goes through.
        if (shader->shaderSettings && x != member.end() && y != member.end() && x->is_number() && y->is_number()) {
            const float defaultX = shader->shaderSettings->x->value, defaultY = shader->shaderSettings->y->value;
            shader->shaderSettings->x->setValue(jsonFloat32(*x, "node \"x\"", defaultX));
            shader->shaderSettings->y->setValue(jsonFloat32(*y, "node \"y\"", defaultY));
        }
        if (shader->shaderSettings) shader->shaderSettings->load(member);
        made.push_back(key);
    }
    return made;
}

nlohmann::json ShaderChainerService::connectionsConfig() {
    nlohmann::json section;
    for (const auto& [id, connection] : connections)
        if (connection) section[id] = connection->serialize();
    if (keptConnections) {
        // Written back while both ends are still there: a kept node and a node of the graph.
        for (const auto& [id, member] : keptConnections->items()) {
            const std::string start = member.value("start", std::string());
            const std::string end = member.value("end", std::string());
            const int32_t type = jsonInt32(member.at("type"), "connection \"type\"", -1);
            // A start can be an effect or a video source, so its type picks the registry; an end
            // can only be an effect, as makeConnection demands.
            const bool hasStart = isKeptShader(start) || loadedStart(type, start) != nullptr;
            const bool hasEnd = isKeptShader(end) || shaderForId(end) != nullptr;
            if (hasStart && hasEnd && !connections.count(id)) section[id] = member;
        }
    }
    return section;
}

// An unknown type, including the -1 that stands for an unreadable one, finds no node, so the
// connection is not made.
std::shared_ptr<Connectable> ShaderChainerService::loadedStart(int32_t type, const std::string& id) {
    if (type == ConnectionType_Shader) return shaderForId(id);
    if (type == ConnectionType_VideoSource) return VideoSourceService::getService()->videoSourceForId(id);
    return nullptr;
}

void ShaderChainerService::loadConnections(const nlohmann::json& section) {
    // Holds ids instead of pointers, so each attempt looks both ends up afresh.
    struct FailedConnection {
        int32_t type;
        std::string startId;
        std::string endId;
        int32_t inputSlot;
        int32_t outputSlot;
    };
    // Made when both ends exist and the connection is accepted.
    auto tryMake = [this](const FailedConnection& record) {
        std::shared_ptr<Connectable> start = loadedStart(record.type, record.startId);
        std::shared_ptr<Shader> end = shaderForId(record.endId);
        return start && end &&
               makeConnection(start, end, static_cast<ConnectionType>(record.type), record.outputSlot, record.inputSlot,
                              false) != nullptr;
    };

    std::vector<FailedConnection> failed;
    // The stored key is not passed to makeConnection, so a loaded connection goes by the id of its
    // new Connection object and is saved under that one.
    for (const auto& [key, member] : section.items()) {
        // Out of range reads as an unknown type or a slot no node has: refused like them.
        FailedConnection record{jsonInt32(jsonMember(member, "type"), "connection \"type\"", -1),
                                jsonMember(member, "start").get<std::string>(),
                                jsonMember(member, "end").get<std::string>(),
                                jsonInt32(jsonMember(member, "inputSlot"), "connection \"inputSlot\"", -1),
                                jsonInt32(jsonMember(member, "outputSlot"), "connection \"outputSlot\"", -1)};
        // Checked before any attempt: a kept node is not in the graph, so the connection would
        // otherwise be counted as failed and lost on the next save.
        if (isKeptShader(record.startId) || isKeptShader(record.endId)) {
            // A connection of a node this build cannot make stays in the file with it.
            if (!keptConnections) keptConnections = std::make_shared<nlohmann::json>(nlohmann::json::object());
            (*keptConnections)[key] = member;
            continue;
        }
        if (!tryMake(record)) failed.push_back(std::move(record));
    }
    if (failed.empty()) return;

    logMessage("Retrying %zu failed connections...", failed.size());
    std::vector<FailedConnection> stillFailed;
    // makeConnection judges a connection against the graph as it stands, so the refused ones get
    // one more attempt after all others were handled. There is no third.
    for (const auto& record : failed)
        if (!tryMake(record)) stillFailed.push_back(record);
    if (stillFailed.empty()) {
        logMessage("All connections loaded successfully after retry");
        return;
    }
    logMessage("WARNING: %zu connections failed to load:", stillFailed.size());
    for (const auto& record : stillFailed) {
        // When both ends are reported as existing, makeConnection itself refused the connection,
        // and its own log line gives the reason.
        const bool hasStart = loadedStart(record.type, record.startId) != nullptr;
        const bool hasEnd = shaderForId(record.endId) != nullptr;
        logMessage("  - %s -> %s (start: %s, end: %s)", record.startId.c_str(), record.endId.c_str(),
                   hasStart ? "exists" : "MISSING", hasEnd ? "exists" : "MISSING");
    }
}
