// The graph-editing entries of the flat interface: adding, connecting, removing, replacing, copying
// and pasting nodes, undo and redo. Every entry reads and changes the graph on the engine thread.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/core/Logging.h"
#include "engine/graph/Command.h"
#include "engine/graph/GraphCommands.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {
// The blend effect that hlc_create_blend_between inserts.
constexpr ShaderType blendShaderType = 80;
// How far right and down a pasted node appears from the node it copies.
constexpr float pasteOffset = 40.0f;

// Gives the caller a copy of the node's id, or null for a null node, so entries can pass on the
// result of a failed add or replace without testing it first.
char* idOf(const std::shared_ptr<Connectable>& node) { return node ? copyCString(node->connId()) : nullptr; }

// A connection from `start` gets the type its kind needs.
ConnectionType connectionTypeFrom(Connectable& start) {
    // The choice depends only on the start node: whatever is not a video source counts as a
    // shader.
    return start.connectableType() == ConnectableType_VideoSource ? ConnectionType_VideoSource : ConnectionType_Shader;
}

// A Parameter written directly gets all three mirrors.
void writePosition(Parameter& parameter, float value) {
    // The three mirrors can differ. A value of 12.7 is stored as 12.7, 12 and true; -0.5 becomes
    // -0.5, 0 and false, since the integer is cut towards zero and the flag needs more than
    // 0.0001.
    parameter.value = value;
    parameter.intValue = static_cast<int32_t>(value);
    parameter.boolValue = value > 0.0001f;
}

// Sources keep their place in a plain vector, shaders in two parameters of their settings, so each
// kind is written its own way. A shader without settings stays where it is, without an error.
void moveNode(Connectable& node, float x, float y) {
    if (auto* source = dynamic_cast<VideoSource*>(&node)) {
        source->position = ofVec2f(x, y);
    } else if (auto* shader = dynamic_cast<Shader*>(&node); shader && shader->shaderSettings) {
        writePosition(*shader->shaderSettings->x, x);
        writePosition(*shader->shaderSettings->y, y);
    }
}

// The reading side of moveNode, with the same two kinds. A node that has no stored place reports
// the origin, so a paste that adds its offset to this still gets a usable number.
ofVec2f positionOf(Connectable& node) {
    if (auto* source = dynamic_cast<VideoSource*>(&node)) return source->position;
    auto* shader = dynamic_cast<Shader*>(&node);
    if (!shader || !shader->shaderSettings) return ofVec2f(0.0f, 0.0f);
    return ofVec2f(shader->shaderSettings->x->value, shader->shaderSettings->y->value);
}

// Runs `work` on the engine thread, then calls the graph-changed callback whatever the result.
template <class F>
auto editAndNotify(F work) -> decltype(work()) {
    // A void result cannot be kept in a variable while the callback runs, hence the two branches.
    if constexpr (std::is_void_v<decltype(work())>) {
        // The hand-over returns only after the work has ended or been given up, so the callback
        // never runs ahead of the edit. It runs on the thread that called the entry, not inside
        // the engine's task.
        runOnEngineThread(std::move(work));
        notifyGraphChanged();
    } else {
        // If the work throws or never gets to run, this is the empty result: null for the entries
        // that return an id.
        auto result = runOnEngineThread(std::move(work));
        notifyGraphChanged();
        return result;
    }
}
}  // namespace

char* hlc_add_shader(int shaderType) {
    // The written return type makes the hand-over's result a char pointer, so every failure
    // reaches the caller as null.
    return editAndNotify([shaderType]() -> char* { return idOf(CommandStack::instance().addShader(shaderType)); });
}

char* hlc_add_shader_video_source(int shaderSourceType) {
    return editAndNotify(
        [shaderSourceType]() -> char* { return idOf(CommandStack::instance().addShaderVideoSource(shaderSourceType)); });
}

char* hlc_make_connection(const char* startId, const char* endId, int connectionType, int outputSlot, int inputSlot) {
    // A null id ends the call before any hand-over, so the callback stays silent. An id that is
    // merely unknown is found out on the engine thread, and then the callback does run.
    if (!startId || !endId) return nullptr;
    return editAndNotify([start = std::string(startId), end = std::string(endId), connectionType, outputSlot,
                          inputSlot]() -> char* {
        // The ids are resolved inside the task, not before it, so edits queued ahead of this call
        // have already been applied when the nodes are looked up.
        std::shared_ptr<Connectable> startNode = findConnectable(start);
        std::shared_ptr<Connectable> endNode = findConnectable(end);
        if (!startNode || !endNode) return nullptr;
        // The type arrives as a plain integer and is cast without a range check. The output slot
        // belongs to the start node and the input slot to the end node, in that order.
        std::shared_ptr<Connection> connection = CommandStack::instance().makeConnection(
            startNode, endNode, static_cast<ConnectionType>(connectionType), outputSlot, inputSlot, true);
        return connection ? copyCString(connection->id) : nullptr;
    });
}

bool hlc_connection_would_close_cycle(const char* startId, const char* endId) {
    if (!startId || !endId) return false;
    // A question changes nothing, so it goes through the plain hand-over and the graph-changed
    // callback is not called.
    return runOnEngineThread([start = std::string(startId), end = std::string(endId)] {
        std::shared_ptr<Connectable> startNode = findConnectable(start);
        std::shared_ptr<Connectable> endNode = findConnectable(end);
        // False has several meanings: no cycle, a node that was not found, or a call that could
        // not run. It is no proof that both nodes exist.
        return startNode && endNode && ShaderChainerService::getService()->wouldCloseCycle(startNode, endNode);
    });
}

void hlc_remove_connection(const char* connectionId) {
    if (!connectionId) return;
    editAndNotify([id = std::string(connectionId)] {
        // Connections are searched one by one for the id. An id that matches none leaves the graph
        // as it is.
        for (const auto& connection : ShaderChainerService::getService()->allConnections()) {
            if (connection && connection->id == id) {
                CommandStack::instance().removeConnection(connection);
                // Leaves the loop straight after the removal, so it does not go on iterating over
                // a list the removal may have changed.
                return;
            }
        }
    });
}

void hlc_remove_connectable(const char* id) {
    if (!id) return;
    editAndNotify([node = std::string(id)] {
        // Comes before the lookup, so the entry under this id is dropped whichever kind of node it
        // is, and also when no node has the id.
        IOSurfaceTextureManager::instance().unregisterEntry(node);
        // The two kinds live in separate services, so the id is tried as a source first and as a
        // shader only if that fails. One call removes at most one node.
        if (auto source = VideoSourceService::getService()->videoSourceForId(node))
            CommandStack::instance().removeVideoSource(source);
        else if (auto shader = ShaderChainerService::getService()->shaderForId(node))
            CommandStack::instance().removeShader(shader);
    });
}

void hlc_remove_shader(const char* shaderId) {
    if (!shaderId) return;
    editAndNotify([id = std::string(shaderId)] {
        // Only shaders are looked up here; the id of a video source does nothing. Use
        // hlc_remove_connectable when the kind is not known.
        if (auto shader = ShaderChainerService::getService()->shaderForId(id)) CommandStack::instance().removeShader(shader);
    });
}

void hlc_remove_video_source(const char* sourceId) {
    if (!sourceId) return;
    runOnEngineThread([id = std::string(sourceId)] {
        if (auto source = VideoSourceService::getService()->videoSourceForId(id))
            CommandStack::instance().removeVideoSource(source);
    });
}

char* hlc_replace_shader(const char* shaderId, int shaderType) {
    if (!shaderId) return nullptr;
    return editAndNotify([id = std::string(shaderId), shaderType]() -> char* {
        ShaderChainerService* graph = ShaderChainerService::getService();
        std::shared_ptr<Shader> old = graph->shaderForId(id);
        // Null stands both for an unknown id and for a replacement that produced no shader.
        return old ? idOf(graph->replaceShader(old, shaderType)) : nullptr;
    });
}

char* hlc_replace_video_source(const char* sourceId, int shaderSourceType) {
    if (!sourceId) return nullptr;
    return editAndNotify([id = std::string(sourceId), shaderSourceType]() -> char* {
        VideoSourceService* sources = VideoSourceService::getService();
        std::shared_ptr<VideoSource> old = sources->videoSourceForId(id);
        if (!old) return nullptr;
        // The index is checked before the old source is touched, so a bad index leaves the source
        // in place and the log says why nothing changed.
        if (!hasGenerator(shaderSourceType)) {
            logMessage("No generator at index %d: source %s is not replaced", shaderSourceType, id.c_str());
            return nullptr;
        }
        return idOf(sources->replaceVideoSource(old, shaderSourceType));
    });
}

char* hlc_create_blend_between(const char* fromId, const char* toId) {
    if (!fromId || !toId) return nullptr;
    return editAndNotify([fromText = std::string(fromId), toText = std::string(toId)]() -> char* {
        std::shared_ptr<Connectable> from = findConnectable(fromText);
        std::shared_ptr<Connectable> to = findConnectable(toText);
        if (!from || !to) return nullptr;
        CommandStack& stack = CommandStack::instance();
        // Opened only after both nodes are found, so a failed lookup leaves no empty group. It
        // lives to the end of the lambda and so covers the new shader and both connections, and it
        // also ends on the early return below.
        CommandGroupGuard group;
        std::shared_ptr<Shader> blend = stack.addShader(blendShaderType);
        if (!blend) return nullptr;
        // The order of the arguments decides the inputs: `from` feeds input 0 of the blend and
        // `to` feeds input 1. Swapping the two ids swaps the two pictures.
        stack.makeConnection(from, blend, connectionTypeFrom(*from), mainOutputSlot, 0, true);
        stack.makeConnection(to, blend, connectionTypeFrom(*to), mainOutputSlot, 1, true);
        return copyCString(blend->shaderId);
    });
}

void hlc_clear_graph(void) {
    // Clearing is itself a command run by the stack, like the single edits above.
    editAndNotify([] { CommandStack::instance().execute(std::make_shared<ClearGraphCommand>()); });
}

void hlc_copy_connectables(const char** ids, int count) {
    std::vector<std::string> names;
    // A null array or a count of zero or less gives no names, and null entries are skipped: {"a",
    // null, "b"} gives a and b.
    for (int i = 0; ids && i < count; ++i)
        if (ids[i]) names.emplace_back(ids[i]);
    // Nothing usable was passed, so the earlier clipboard is kept instead of being replaced by an
    // empty one. The same rule is applied again below, once the names have been looked up.
    if (names.empty()) return;
    // Copying does not alter the graph, so there is no callback.
    runOnEngineThread([names] {
        std::vector<std::shared_ptr<Connectable>> nodes;
        for (const std::string& name : names)
            if (auto node = findConnectable(name)) nodes.push_back(node);
        if (!nodes.empty()) CommandStack::instance().copy(nodes);
    });
}

char** hlc_paste_connectables(int* count) {
    // The engine thread hands back plain strings; the C list is built from them afterwards on the
    // calling thread, without touching any node.
    std::vector<std::string> pasted = editAndNotify([] {
        std::vector<std::string> ids;
        std::vector<std::shared_ptr<Connectable>> clipboard = CommandStack::instance().clipboard();
        if (clipboard.empty()) return ids;
        for (const auto& copy : ShaderChainerService::getService()->pasteConnectables(clipboard)) {
            ofVec2f position = positionOf(*copy);
            // The copy is shifted from the place it has after pasting: one at (100, 60) ends at
            // (140, 100).
            moveNode(*copy, position.x + pasteOffset, position.y + pasteOffset);
            ids.push_back(copy->connId());
        }
        return ids;
    });
    // The count is written only together with a list. When the result is null it keeps whatever
    // value the caller had put there.
    if (pasted.empty()) return nullptr;
    char** list = allocateRecords<char*>(pasted.size());
    if (!list) return nullptr;
    // Each id is an allocation of its own, in addition to the list that holds them.
    for (size_t i = 0; i < pasted.size(); ++i) list[i] = copyCString(pasted[i]);
    if (count) *count = static_cast<int>(pasted.size());
    return list;
}

void hlc_begin_undo_group(void) {
    // The group stays open when this returns, so edits made by later calls fall into it until
    // hlc_end_undo_group is called.
    runOnEngineThread([] { CommandStack::instance().beginGroup(); });
}

void hlc_end_undo_group(void) {
    runOnEngineThread([] { CommandStack::instance().endGroup(); });
}

void hlc_run_as_one_call(void (*work)(void* context), void* context) {
    // The whole of `work` is one task, so no frame step comes between the entries it calls. On the
    // engine thread those entries run at once instead of being queued. The caller waits until a
    // started task ends, so `context` only has to live as long as this call; if the engine stops
    // first, `work` may not run.
    if (work) runOnEngineThread([work, context] { work(context); });
}

void hlc_undo(void) {
    // The callback also runs when there was nothing to undo.
    editAndNotify([] { CommandStack::instance().undo(); });
}

void hlc_redo(void) {
    editAndNotify([] { CommandStack::instance().redo(); });
}

bool hlc_can_undo(void) { return CommandStack::instance().canUndo(); }

bool hlc_can_redo(void) { return CommandStack::instance().canRedo(); }

void hlc_select_connectable(const char* id) {
    if (!id) return;
    runOnEngineThread([node = std::string(id)] {
        // An unknown id keeps the present selection; only hlc_deselect_connectable or an empty id
        // given to hlc_post_select_connectable clears it.
        if (auto found = findConnectable(node)) ShaderChainerService::getService()->selectConnectable(found);
    });
}

void hlc_deselect_connectable(void) {
    runOnEngineThread([] { ShaderChainerService::getService()->clearSelection(); });
}

void hlc_post_select_connectable(const char* id) {
    // Null is turned into an empty string, which means "clear the selection" here, while
    // hlc_select_connectable ignores null. The id is copied because the queued work may run after
    // this function has returned.
    auto work = [node = std::string(id ? id : "")] {
        ShaderChainerService* chain = ShaderChainerService::getService();
        if (node.empty())
            chain->clearSelection();
        else if (auto found = findConnectable(node))
            chain->selectConnectable(found);
    };
    // Queued behind the calls made before it and ahead of those after it, like a handed-over call.
    if (engineRunning.load() && !isEngineThread())
        EngineLoop::instance().enqueue(work);
    else
        runOnEngineThread(work);
}

void hlc_set_connectable_position(const char* id, float x, float y) {
    if (!id) return;
    // The key contains the id, so of ten moves of one node queued in a row only the last is
    // written, while moves of two different nodes never displace each other. The node is looked up
    // when the work runs; if it has been removed by then, the move is dropped.
    postToEngineThread([node = std::string(id), x, y] {
        if (auto found = findConnectable(node)) moveNode(*found, x, y);
    }, "position:" + std::string(id));
}

// The flags below are read and written on the engine thread too: the node maps change there.
// A pause shows on the node's card at once, so the change is announced like any edit of the graph.
void hlc_set_connectable_enabled(const char* id, bool enabled) {
    if (!id) return;
    // The result says whether the flag really changed. It is false for an unknown node, for a
    // value already set and for a call that could not run.
    const bool changed = runOnEngineThread([node = std::string(id), enabled] {
        auto found = findConnectable(node);
        if (!found || found->enabled == enabled) return false;
        found->enabled = enabled;
        return true;
    });
    // Called after the hand-over has returned, and only for a real change, so setting the same
    // value repeatedly causes no callbacks.
    if (changed) notifyGraphChanged();
}

bool hlc_is_connectable_enabled(const char* id) {
    if (!id) return false;
    return runOnEngineThread([node = std::string(id)] {
        auto found = findConnectable(node);
        // An unknown node reads as not enabled.
        return found && found->enabled;
    });
}

void hlc_set_shader_bypassed(const char* shaderId, int bypassed) {
    if (!shaderId) return;
    runOnEngineThread([id = std::string(shaderId), bypassed] {
        // Any number other than zero bypasses the shader; an unknown id is ignored.
        if (auto shader = ShaderChainerService::getService()->shaderForId(id)) shader->bypass = bypassed != 0;
    });
}

bool hlc_is_shader_bypassed(const char* shaderId) {
    if (!shaderId) return false;
    return runOnEngineThread([id = std::string(shaderId)] {
        auto shader = ShaderChainerService::getService()->shaderForId(id);
        return shader && shader->bypass;
    });
}

int hlc_get_upstream_depth(const char* shaderId) {
    if (!shaderId) return 0;
    // Counts the links upwards through the main input only; other inputs do not add to the depth.
    // With source -> A -> B, asking for B counts A, then the source, and returns 2. An unknown id
    // or a shader with nothing on its main input gives 0.
    return runOnEngineThread([id = std::string(shaderId)] {
        int depth = 0;
        std::shared_ptr<Connectable> node = ShaderChainerService::getService()->shaderForId(id);
        while (node) {
            auto input = node->inputs.find(mainInputSlot);
            // The chain ends where the slot was never filled, holds no connection, or its
            // connection has no start node.
            if (input == node->inputs.end() || !input->second || !input->second->start) break;
            ++depth;
            node = input->second->start;
            // A node that is not a shader has been counted by now, but the walk does not go past
            // it.
            if (node->connectableType() != ConnectableType_Shader) break;
        }
        return depth;
    });
}
