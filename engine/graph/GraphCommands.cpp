/*
 * Carries out and takes back edits of the node graph: adding, removing, connecting and clearing
 * shaders and video sources. A command holds on to the node and connection objects it touches, so
 * a redo or undo puts the same node back, while connections are made anew. Before a node goes,
 * NodeRegistration records what the parameter and oscillation services hold for it. The way back
 * runs in a fixed order: node, registrations, connections, stage marks. The work goes through the
 * shared graph, source, parameter and oscillation services, so their state at the time of the call
 * decides the outcome.
 */
#include "engine/graph/GraphCommands.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/Identifiers.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/sources/VideoSourceSettings.h"
#include "engine/sources/LibrarySource.h"

// Inputs come first, then outputs, with empty slots skipped. The shared pointers keep the
// connection objects alive after the node is taken out, and remakeConnections later reads ends,
// slots and type from them. Take the list before the removal.
std::vector<std::shared_ptr<Connection>> connectionsOf(const Connectable& node) {
    std::vector<std::shared_ptr<Connection>> all;
    for (const auto& [slot, connection] : node.inputs)
        if (connection) all.push_back(connection);
    for (const auto& [slot, list] : node.outputs)
        for (const auto& connection : list)
            if (connection) all.push_back(connection);
    return all;
}

namespace {
// Every settings object whose Parameters the services hold for this node: the same set that the
// graph and source services take out on removal.
std::vector<std::shared_ptr<Settings>> registeredSettingsOf(Connectable& node) {
    std::vector<std::shared_ptr<Settings>> all;
    auto addShaderTree = [&all](const std::shared_ptr<Shader>& shader) {
        // Accepting null here lets the source branch pass generatorShader() without a check of its
        // own.
        if (!shader) return;
        if (shader->shaderSettings) all.push_back(shader->shaderSettings);
        for (const auto& optional : shader->optionalShaders.createdShaders())
            if (optional && optional->shaderSettings) all.push_back(optional->shaderSettings);
    };
    if (auto* shader = dynamic_cast<Shader*>(&node)) {
        // The node arrives as a plain reference, so its shared owner is recovered here. This needs
        // a node already held by a shared_ptr; the dynamic_cast above has proved the type, so the
        // static cast is enough.
        addShaderTree(std::static_pointer_cast<Shader>(shader->shared_from_this()));
    } else if (auto* source = dynamic_cast<VideoSource*>(&node)) {
        if (source->videoSourceSettings) all.push_back(source->videoSourceSettings);
        std::shared_ptr<Settings> own = source->settings();
        // Added only when it is a different object from videoSourceSettings, so that nothing is
        // listed twice. For VideoSourceType_Shader it is left out, and the generator's shader tree
        // below supplies those settings.
        if (own && own != source->videoSourceSettings && source->type != VideoSourceType_Shader) all.push_back(own);
        for (const auto& optional : source->optionalShaders.createdShaders())
            if (optional && optional->shaderSettings) all.push_back(optional->shaderSettings);
        addShaderTree(source->generatorShader());
    }
    return all;
}

// Makes each connection again between its old ends, as new objects, without marking the workspace.
// The stage marks of the ends stay where they are: a remade edge is no new step down the chain.
// A mixer offers one input more than it has filled, so its inputs go back lowest slot first, and
// what is still refused is tried again while a round makes progress.
void remakeConnections(const std::vector<std::shared_ptr<Connection>>& connections) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    ParameterService* parameters = ParameterService::getService();
    // A connection that has lost an end cannot be made again and is dropped here.
    std::vector<std::shared_ptr<Connection>> pending;
    for (const auto& old : connections)
        if (old && old->start && old->end) pending.push_back(old);
    // Slots 2, 0, 1 are tried as 0, 1, 2. The sort is stable, so connections with equal slots,
    // such as those to different nodes, keep their given order.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a->inputSlot < b->inputSlot; });
    while (!pending.empty()) {
        std::vector<std::shared_ptr<Connection>> refused;
        for (const auto& old : pending) {
            const std::string startId = old->start->connId(), endId = old->end->connId();
            // Making a connection can change the marks, so both are read first and compared
            // afterwards. The service offers only a toggle: calling it without a difference would
            // flip a mark that is already right.
            const bool wasStartMarked = parameters->isStageShader(startId);
            const bool wasEndMarked = parameters->isStageShader(endId);
            if (!graph->makeConnection(old->start, old->end, old->type, old->outputSlot, old->inputSlot, false))
                refused.push_back(old);
            if (parameters->isStageShader(startId) != wasStartMarked) parameters->toggleStageShader(startId);
            if (parameters->isStageShader(endId) != wasEndMarked) parameters->toggleStageShader(endId);
        }
        // Ends the loop when a whole round achieved nothing. With three pending and one refused,
        // the next round tries that one; refused again, 1 equals 1 and it stays unmade, without an
        // error. Each round that goes on has fewer entries, so the loop ends.
        if (refused.size() == pending.size()) break;
        pending = std::move(refused);
    }
}
// The connection that stands for `kept` in the graph: itself while registered, else the one an undo
// made again in its place (same ends, slots and type), else `kept`.
std::shared_ptr<Connection> liveEquivalent(const std::shared_ptr<Connection>& kept) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    // Without an end there is no input to search, so `kept` itself is the answer.
    if (graph->connections.count(kept->id) || !kept->end) return kept;
    auto held = kept->end->inputs.find(kept->inputSlot);
    if (held == kept->end->inputs.end() || !held->second) return kept;
    const Connection& candidate = *held->second;
    // End and input slot already agree, because the candidate was found through them; only start,
    // output slot and type are left to compare. A different connection now sitting in that input
    // is therefore not mistaken for the old one.
    const bool isSame = candidate.start == kept->start && candidate.outputSlot == kept->outputSlot &&
                        candidate.type == kept->type;
    return isSame ? held->second : kept;
}
}  // namespace

// Must run while the node is still registered, since it asks the services what they hold. Starting
// from an empty object keeps repeated undo and redo from piling up entries of earlier rounds.
void NodeRegistration::capture(Connectable& node) {
    *this = NodeRegistration();
    ParameterService* parameters = ParameterService::getService();
    OscillationService* oscillation = OscillationService::getService();
    nodeId = node.connId();
    isStageNode = parameters->isStageShader(nodeId);
    for (const auto& settings : registeredSettingsOf(node)) {
        for (const auto& p : settings->parameters) {
            // Counts only if the service holds this very object under the id. A parameter that is
            // unregistered, or whose id belongs to another object, is skipped, so restore() does
            // not register something that was not there before.
            if (!p || parameters->parameterForId(p->paramId) != p) continue;
            registeredParameters.push_back(p);
            if (p->favorited && parameters->isFavorite(p)) favoriteParameters.push_back(p);
            if (parameters->isDriven(p)) drivenParameters.push_back(p);
        }
        for (const auto& osc : settings->oscillators) {
            // The same test for oscillators: the one registered for the target must be this one.
            if (!osc || !osc->target || oscillation->oscillatorForParameter(osc->target) != osc) continue;
            registeredOscillators.push_back(osc);
            if (osc->enabled && osc->enabled->boolValue) runningOscillators.push_back(osc);
        }
    }
}

// Expects the node to be back in its service. Parameters go in first, because favourites, driven
// entries and oscillators refer to them; oscillators are switched on only after they are
// registered again.
void NodeRegistration::restore() {
    ParameterService* parameters = ParameterService::getService();
    OscillationService* oscillation = OscillationService::getService();
    for (const auto& p : registeredParameters) {
        p->favorited = false;  // favourites come back below, exactly those that were
        parameters->addParameter(p);
    }
    for (const auto& p : favoriteParameters) parameters->addFavorite(p);
    for (const auto& p : drivenParameters)
        if (p->driver) parameters->addDrivenParameter(p);
    for (const auto& osc : registeredOscillators) oscillation->addOscillator(osc);
    for (const auto& osc : runningOscillators) oscillation->setOscillatorEnabled(osc, true);
}

// Kept apart from restore() so that callers can run it after the connections are back. It toggles
// only on a difference: a node captured as marked but now unmarked is toggled once, and a second
// call changes nothing. An empty nodeId means nothing was captured.
void NodeRegistration::restoreStageMark() {
    ParameterService* parameters = ParameterService::getService();
    if (!nodeId.empty() && parameters->isStageShader(nodeId) != isStageNode) parameters->toggleStageShader(nodeId);
}

// ---- Adding ------------------------------------------------------------------------------------

void AddShaderCommand::execute() {
    ShaderChainerService* graph = ShaderChainerService::getService();
    // The first run creates the shader and has no captured state to restore. Later runs put the
    // same object back, so other commands that point to it stay valid. If creation gave null, undo
    // does nothing and the next run tries again.
    if (!shader) {
        shader = graph->createShader(type);
        return;
    }
    graph->addShader(shader);
    registration.restore();
    registration.restoreStageMark();
}

// The capture comes before the removal, which takes the registrations out of the services.
void AddShaderCommand::undo() {
    if (!shader) return;
    registration.capture(*shader);
    ShaderChainerService::getService()->removeShader(shader, true);
}

void AddShaderVideoSourceCommand::execute() {
    VideoSourceService* sources = VideoSourceService::getService();
    const bool firstTime = !source;
    if (firstTime) {
        // Checked before anything is made: source stays null, so undo has nothing to take back.
        if (!hasGenerator(type)) {
            logMessage("No generator at index %d: no source added", static_cast<int>(type));
            return;
        }
        source = sources->makeShaderVideoSource(type, ofVec2f(0.0f, 0.0f), generateId(), nullptr);
    }
    if (!source) return;
    sources->addVideoSource(source, source->id, nullptr);
    // Only a redo has an earlier capture to put back.
    if (!firstTime) {
        registration.restore();
        registration.restoreStageMark();
    }
}

void AddShaderVideoSourceCommand::undo() {
    if (!source) return;
    registration.capture(*source);
    VideoSourceService::getService()->removeVideoSource(source->id);
}

OutputSizeEdit::Size OutputSizeEdit::current() {
    const LayoutStateService* layout = LayoutStateService::getService();
    return {layout->outputWidth, layout->outputHeight};
}

// Acts only if this edit changed the size and the present size is still the one it left. With
// `from` 1280x720 and `to` 1920x1080, the size goes back to 1920x1080; if it has been set to
// 800x600 since, it stays at 800x600.
void OutputSizeEdit::putBack(const Size& from, const Size& to) const {
    if (sizeBefore == sizeAfter || current() != from) return;
    LayoutStateService::getService()->setResolution(to.first, to.second);
}

void AddFileVideoSourceCommand::execute() {
    VideoSourceService* sources = VideoSourceService::getService();
    const bool firstTime = !source;
    if (firstTime) {
        source = sources->makeFileVideoSource(name, path, ofVec2f(0.0f, 0.0f), generateId(), nullptr);
        // Its set-up takes the clip opened before over, so that the first clip's output size
        // belongs to this edit.
        if (auto file = std::dynamic_pointer_cast<FileSource>(source)) file->opening = std::exchange(opened, nullptr);
    }
    if (!source) return;
    // The addition is handed over as a callable together with firstTime, so that a size change can
    // be tied to this edit.
    outputSize.execute(firstTime, [&] { sources->addVideoSource(source, source->id, nullptr); });
    if (!firstTime) {
        registration.restore();
        registration.restoreStageMark();
    }
}

namespace {
// A clip that opened after its source was added set the output size then: that belongs to the addition.
void adoptClipSize(OutputSizeEdit& outputSize, const std::shared_ptr<VideoSource>& source) {
    // The cast gives null for a source that is not a FileSource, and the recorded sizes then stay
    // as they are.
    auto file = std::dynamic_pointer_cast<FileSource>(source);
    if (file && file->resolutionApplied) outputSize.adoptLaterChange(file->outputSizeBeforeClip, file->outputSizeAfterClip);
}
}  // namespace

// The clip's size is adopted before outputSize.undo(), which could otherwise miss a change made
// after execute() had finished. The source pointer is kept, so the clip can still be asked after
// its removal.
void AddFileVideoSourceCommand::undo() {
    if (!source) return;
    registration.capture(*source);
    VideoSourceService::getService()->removeVideoSource(source->id);
    adoptClipSize(outputSize, source);
    outputSize.undo();
}

// ---- library video sources ----
void AddLibraryVideoSourceCommand::execute() {
    VideoSourceService* sources = VideoSourceService::getService();
    const bool firstTime = !source;
    // Built directly, with a fresh id, on the first run only; a redo adds the same object under
    // the same id.
    if (firstTime) source = std::make_shared<LibrarySource>(generateId(), file);
    outputSize.execute(firstTime, [&] { sources->addVideoSource(source, source->id, nullptr); });
    if (!firstTime) {
        registration.restore();
        registration.restoreStageMark();
    }
}

// Follows the same order as the undo for file sources: capture, remove, adopt the clip's size,
// then put the size back.
void AddLibraryVideoSourceCommand::undo() {
    if (!source) return;
    registration.capture(*source);
    VideoSourceService::getService()->removeVideoSource(source->id);
    adoptClipSize(outputSize, source);
    outputSize.undo();
}
// ---- end of library video sources ----

// ---- Removing ----------------------------------------------------------------------------------

void RemoveShaderCommand::execute() {
    // Connections and registrations are both read before the removal, while the node is still
    // wired and registered.
    connections = connectionsOf(*shader);
    registration.capture(*shader);
    ShaderChainerService::getService()->removeShader(shader, true);
}

// The node has to be back before its connections can be made. The stage mark comes last:
// remakeConnections keeps whatever marks it finds, and for a node just added again that need not
// be the captured one.
void RemoveShaderCommand::undo() {
    ShaderChainerService::getService()->addShader(shader);
    registration.restore();
    remakeConnections(connections);
    registration.restoreStageMark();
}

// The id is read through this->source because the parameter of the same name has been moved from.
// This relies on source being declared before id in the class, and on a non-null argument.
RemoveVideoSourceCommand::RemoveVideoSourceCommand(std::shared_ptr<VideoSource> source)
    : source(std::move(source)), id(this->source->id) {}

void RemoveVideoSourceCommand::execute() {
    connections = connectionsOf(*source);
    registration.capture(*source);
    VideoSourceService::getService()->removeVideoSource(id);
}

// Adds the source under the id stored at construction, then follows the same order as the undo of
// a shader removal.
void RemoveVideoSourceCommand::undo() {
    VideoSourceService::getService()->addVideoSource(source, id, nullptr);
    registration.restore();
    remakeConnections(connections);
    registration.restoreStageMark();
}

// ---- Connections -------------------------------------------------------------------------------

void MakeConnectionCommand::execute() {
    // Read before makeConnection, which may displace the connection in this input. If slot 0 held
    // A and B is connected there, A is the occupant that undo brings back. It is read afresh on
    // each run, so a redo picks up the remade object.
    std::shared_ptr<Connection> occupant;
    if (auto held = end->inputs.find(inputSlot); held != end->inputs.end()) occupant = held->second;
    connection = ShaderChainerService::getService()->makeConnection(start, end, type, outputSlot, inputSlot, markDirty);
    // Only what this connection broke: a refused one left the input as it was.
    replaced = connection ? occupant : nullptr;
}

// The new connection goes first to free the input slot, then the displaced one returns. A refused
// connection left null, so there is nothing to undo.
void MakeConnectionCommand::undo() {
    if (!connection) return;
    ShaderChainerService::getService()->removeConnection(liveEquivalent(connection)->id);
    if (replaced && replaced->start && replaced->end)
        remakeConnections({replaced});
}

// The stored object may have been replaced by an equal one through another command's undo, so the
// id is looked up at the time of the call.
void RemoveConnectionCommand::execute() {
    ShaderChainerService::getService()->removeConnection(liveEquivalent(connection)->id);
}

// The new object replaces the stored one, so that a redo removes what is really in the graph. If
// the connection is refused, the old object is kept as the description for another try.
void RemoveConnectionCommand::undo() {
    std::shared_ptr<Connection> remade = ShaderChainerService::getService()->makeConnection(
        connection->start, connection->end, connection->type, connection->outputSlot, connection->inputSlot, false);
    if (remade) connection = remade;
}

// ---- The whole graph ---------------------------------------------------------------------------

void ClearGraphCommand::execute() {
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sourceService = VideoSourceService::getService();
    // Everything is gathered before either service is cleared. The registration lists run parallel
    // to the node lists: entry i belongs to node i, and undo relies on that.
    shaders = graph->allShaders();
    sources = sourceService->allVideoSources();
    connections = graph->allConnections();
    shaderRegistrations.assign(shaders.size(), NodeRegistration());
    sourceRegistrations.assign(sources.size(), NodeRegistration());
    for (size_t i = 0; i < shaders.size(); ++i) shaderRegistrations[i].capture(*shaders[i]);
    for (size_t i = 0; i < sources.size(); ++i) sourceRegistrations[i].capture(*sources[i]);
    keptNodes = std::make_shared<nlohmann::json>(graph->keptNodes());
    sourceService->clear();
    graph->clear();
    forgetOpenWorkspace();
}

// All sources and shaders return before any connection, since an edge may join any two of them.
// Stage marks are set after that, so that remaking the edges cannot disturb them.
void ClearGraphCommand::undo() {
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sourceService = VideoSourceService::getService();
    for (size_t i = 0; i < sources.size(); ++i) {
        sourceService->addVideoSource(sources[i], sources[i]->id, nullptr);
        sourceRegistrations[i].restore();
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        graph->addShader(shaders[i]);
        shaderRegistrations[i].restore();
    }
    if (keptNodes) graph->restoreKeptNodes(*keptNodes);
    remakeConnections(connections);
    for (auto& registration : sourceRegistrations) registration.restoreStageMark();
    for (auto& registration : shaderRegistrations) registration.restoreStageMark();
}

// Replaces the previous clipboard content and leaves the graph alone.
void CopyCommand::execute() { CommandStack::instance().clipboardNodes = nodes; }

// ---- text, image, icon and webcam sources ----

void AddInputVideoSourceCommand::execute() {
    VideoSourceService* sources = VideoSourceService::getService();
    const bool firstTime = !source;
    if (firstTime) {
        const std::string id = generateId();
        const ofVec2f origin(0.0f, 0.0f);
        // An unlisted kind returns with source still null: nothing is added and undo does nothing.
        // The three text kinds share one factory call and differ only in the type passed on.
        switch (kind) {
            case VideoSourceType_Image:
                source = sources->makeImageVideoSource(name, path, origin, id, nullptr);
                break;
            case VideoSourceType_Icon:
                source = sources->makeIconVideoSource(name, origin, id, nullptr);
                break;
            case VideoSourceType_Text:
            case VideoSourceType_Typewriter:
            case VideoSourceType_ScrollingText:
                source = sources->makeTextVideoSource(static_cast<VideoSourceType>(kind), name, origin, id, nullptr);
                break;
            case VideoSourceType_Webcam:
                source = sources->makeWebcamVideoSource(name, deviceIndex, origin, id, nullptr);
                break;
            default:
                return;
        }
    }
    if (!source) return;
    sources->addVideoSource(source, source->id, nullptr);
    if (!firstTime) {
        registration.restore();
        registration.restoreStageMark();
    }
}

// Captures first, so that a redo can bring back favourites, driven parameters and running
// oscillators along with the source.
void AddInputVideoSourceCommand::undo() {
    if (!source) return;
    registration.capture(*source);
    VideoSourceService::getService()->removeVideoSource(source->id);
}

// ---- end of text, image, icon and webcam sources ----
