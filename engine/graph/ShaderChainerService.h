#pragma once
// The render graph: every effect node under its id, every connection under its id, the selection
// and the graph-changed subject. Registers and removes effects, makes and breaks connections, and
// renders every chain that starts at a video source once per frame step. Owns the "shaders" and
// "connections" sections of the workspace.
//
// Threads: engine thread only; no lock (graph edits from other threads come through the engine task
// queue). Resolution callbacks run on the thread that changes the output resolution.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ConfigurableService.h"
#include "engine/core/ObservableSubject.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/Shader.h"
#include "engine/graph/Strand.h"

class Settings;

// Engine service; created on first use by getService and never destroyed.
class ShaderChainerService : public ConfigurableService {
public:
    static ShaderChainerService* getService();
    // Runs once, right after construction.
    void setup();

    // ---- Registry ----
    // Gives the effect its feedback source, its canvas at the output resolution and its "Selector"
    // value, stores it under its id (replacing, with a log line, an entry already there) and
    // subscribes it to resolution changes (canvas reallocated, setup run again). Null is refused.
    void addShader(std::shared_ptr<Shader> shader);
    // A new registered effect of `type` with default settings; null for a type without a class.
    std::shared_ptr<Shader> createShader(ShaderType type);
    // Releases everything hanging off the effect (subscription, frame buffers, feedback source and
    // consumer entry, parameters, connections, favourites, stage mark, selection); erases its entry
    // only when `eraseFromRegistry`. The object itself lives on with its other owners.
    void removeShader(const std::shared_ptr<Shader>& shader, bool eraseFromRegistry);
    // A new effect of `type` in the old one's place, with its connections; the old one is removed.
    std::shared_ptr<Shader> replaceShader(const std::shared_ptr<Shader>& old, ShaderType type);
    // Removes every effect and every connection, the kept nodes among them, and drops the selection.
    void clear();
    // The nodes of a loaded "shaders" section that this build cannot make, and their connections, as
    // they were in the file: {"shaders": {...}, "connections": {...}}. They are written back on save
    // and dropped by clear; restoreKeptNodes puts such a record back (undo of a clear).
    nlohmann::json keptNodes() const;
    void restoreKeptNodes(const nlohmann::json& kept);
    // An id held by a kept node and by no effect of the graph.
    bool isKeptShader(const std::string& id) const;
    std::shared_ptr<Shader> shaderForId(const std::string& id);
    // Oldest first: by creation second, then in the order of construction.
    std::vector<std::shared_ptr<Shader>> allShaders();
    void selectConnectable(std::shared_ptr<Connectable> node);
    void clearSelection();
    // The callback stays for the life of the service. The engine never notifies this subject: the
    // flat interface reports graph changes itself.
    void subscribeGraphChanged(std::function<void()> callback);

    // The effect factory (see makeEffect): a new, set-up effect of `type`, not registered; null for a
    // number without an available class.
    std::shared_ptr<Shader> makeShader(ShaderType type, std::string shaderId, nlohmann::json config);

    // ---- Connections ----
    // Joins `start`'s `outputSlot` to `end`'s `inputSlot`, breaking a connection already in that input
    // first ("Breaking Connection"). Refused with a log line and a null result: a missing start or
    // end, an end that is no effect, a type that does not match the start's kind (0 from an effect, 1
    // from a video source), an input slot at or above the end's inputCount, an output slot other than
    // 0 (or 10 from an effect that allows an auxiliary output), an end or start that is not the node
    // registered under its id, or a connection that would close a cycle (the downstream walks need
    // acyclic outputs).
    std::shared_ptr<Connection> makeConnection(const std::shared_ptr<Connectable>& start,
                                               const std::shared_ptr<Connectable>& end, ConnectionType type,
                                               int32_t outputSlot, int32_t inputSlot, bool markDirty);
    // Takes the connection out of the map and both ends; with clearOnDisconnect, an effect that lost
    // its main input is cleared to transparent black.
    void removeConnection(const std::string& id);
    // Whether joining `start` to `end` would close a cycle: they are one node, or `end` already feeds
    // `start`. makeConnection refuses such a connection.
    bool wouldCloseCycle(const std::shared_ptr<Connectable>& start, const std::shared_ptr<Connectable>& end);
    // Every input connection (slot order), then every output connection (slot, then list order).
    void removeConnectionsOf(const std::shared_ptr<Connectable>& node);
    // Re-makes every connection of `from` on `to` with the same slots; `from` keeps its inputs and
    // loses its outputs.
    void transferConnections(const std::shared_ptr<Connectable>& from, const std::shared_ptr<Connectable>& to);
    // Id order.
    std::vector<std::shared_ptr<Connection>> allConnections();

    // ---- Evaluation ----
    // Drops broken connections, then renders every chain from its source's frame, in the id order
    // of the source-to-effect connections.
    void processFrame();
    // The last effect of a depth-first walk over all outputs (the last branch visited decides).
    std::shared_ptr<Shader> lastShaderDownstream(const std::shared_ptr<Shader>& shader);

    // ---- Copy and paste ----
    // Registered, connected copies of the listed effects and generator sources, with fresh ids and
    // the listed nodes' values and positions, in list order (other kinds get no copy). Each copy's
    // inputs are made again: from the copy of a listed start, else from the old start itself.
    std::vector<std::shared_ptr<Connectable>> pasteConnectables(const std::vector<std::shared_ptr<Connectable>>& nodes);
    // The whole connected component around `node`, following connections both ways.
    Strand strandForConnectable(const std::shared_ptr<Connectable>& node);

    // ---- Workspace ----
    // The "shaders" section: each effect's JSON under its id; null when there is none.
    nlohmann::json config() override;
    // loadShaders, dropping the ids.
    void loadConfig(const nlohmann::json& section) override;
    // Makes, registers and configures the effects of a "shaders" section in key order and returns
    // the ids of those made. A member without a numeric "shaderType" raises the JSON library's type
    // error and ends the section; a member of a type without a class is kept as it is (keptNodes).
    std::vector<std::string> loadShaders(const nlohmann::json& section);
    // One member of the "shaders" section: "param", "osc", "shaderType", "shaderId", "x", "y" and,
    // when the effect has any, "optionalShaders".
    static nlohmann::json serializeShader(Shader& shader);
    // The "connections" section: every connection's record under its id; null when there is none.
    nlohmann::json connectionsConfig();
    // Makes the connections of a "connections" section (fresh ids, not marking the workspace
    // changed), retries the failed ones once and reports those still failing. A missing or mistyped
    // member raises the JSON library's type error and ends the section. A connection with a kept
    // node at either end is kept with it.
    void loadConnections(const nlohmann::json& section);

    // Engine thread only.
    std::map<std::string, std::shared_ptr<Shader>> shaders;
    std::map<std::string, std::shared_ptr<Connection>> connections;
    std::shared_ptr<observable::subject> graphChangedSubject = std::make_shared<observable::subject>();
    std::shared_ptr<Connectable> selectedConnectable;
    bool clearOnDisconnect = true;  // the setting "graph.clearOnDisconnect"

private:
    ShaderChainerService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    // Whether the node is the effect or video source registered under its id.
    bool isRegistered(const std::shared_ptr<Connectable>& node);
    // Whether `to` can be reached from `from` along output connections of any slot.
    bool reachesDownstream(const std::shared_ptr<Connectable>& from, const std::shared_ptr<Connectable>& to);
    // Looks a loaded connection's ends up: the end among effects, the start by `type`.
    std::shared_ptr<Connectable> loadedStart(int32_t type, const std::string& id);

    // Kept nodes and their connections by id (JSON objects); null while there is none.
    std::shared_ptr<nlohmann::json> keptShaders;
    std::shared_ptr<nlohmann::json> keptConnections;
};
