#pragma once
// The render graph's node interface (effects and video sources) and its edge record.
//
// Threads: nodes and connections belong to the engine thread; neither has a lock.
// Ownership: a connection holds both ends strongly and each end holds it in `inputs` or `outputs`,
// so the graph service must take it out of both ends to release it.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"

class Connection;
class ofFbo;
class Settings;
class VideoSourceSettings;

enum ConnectableType : int32_t {
    ConnectableType_VideoSource = 0,
    ConnectableType_Shader = 1,
};

enum ConnectionType : int32_t {
    ConnectionType_Shader = 0,       // effect to effect
    ConnectionType_VideoSource = 1,  // video source to effect; evaluation chains start here
};

// Input slot 0 is an effect's main input; slots 1 .. inputCount() - 1 are secondary inputs.
inline constexpr int32_t mainInputSlot = 0;
// Output slot 0 continues the chain; slot 10 carries the auxiliary side chain.
inline constexpr int32_t mainOutputSlot = 0;
inline constexpr int32_t auxiliaryOutputSlot = 10;
// The highest slots a connection may use: mixing effects offer at most ten inputs.
inline constexpr int32_t maxInputSlot = 9;
inline constexpr int32_t maxOutputSlot = auxiliaryOutputSlot;

// Always created with std::make_shared: the upstream walks reach the node through shared_from_this.
class Connectable : public std::enable_shared_from_this<Connectable> {
public:
    // Nodes met during one upstream walk, by identity.
    using VisitedSet = std::set<std::shared_ptr<Connectable>>;

    virtual ~Connectable() = default;
    virtual std::string connId() = 0;
    virtual std::string name() = 0;
    virtual std::shared_ptr<Settings> settings() = 0;
    // The frame that feeds the node, or null.
    virtual std::shared_ptr<ofFbo> inputFrame() = 0;
    virtual int32_t inputCount() = 0;
    // Hooks of an engine-side settings panel; nothing calls them.
    virtual void drawSettings() = 0;
    virtual void drawOptionalSettings() = 0;
    // The settings of the video source that feeds the node.
    virtual std::shared_ptr<VideoSourceSettings> sourceSettings() = 0;
    // The node's output frame buffer, or null.
    virtual std::shared_ptr<ofFbo> frame() = 0;
    virtual ConnectableType connectableType() = 0;

    // Whether a node of `kind` lies upstream (following inputs backwards, depth first in ascending
    // input slot). A node met a second time contributes nothing, so cycles end.
    bool hasUpstreamOfType(ConnectableType kind, VisitedSet& visited);
    // The first upstream node of `kind` in that same order, or null.
    std::shared_ptr<Connectable> upstreamOfType(ConnectableType kind, VisitedSet& visited);

    // The node reached by always following the first connection of the lowest output slot; this
    // node when it has no outputs. Needs acyclic outputs, which the graph service guarantees.
    std::shared_ptr<Connectable> lastInChain();
    // The start node of the connection at `inputSlot`; std::out_of_range when the slot is free.
    std::shared_ptr<Connectable> inputNodeAt(int32_t inputSlot);

    // Changed only by the graph service, on the engine thread.
    std::map<int32_t, std::shared_ptr<Connection>> inputs;                // at most one per slot
    std::map<int32_t, std::vector<std::shared_ptr<Connection>>> outputs;  // in the order made
    uint64_t frameCount = 0;                                              // frames produced so far
    bool enabled = true;                                                  // false pauses the node
    bool bypass = false;  // an effect then passes its input through unchanged
};

// One edge: from `start`'s output slot to `end`'s input slot. Never changes after construction.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The output slot comes before the input slot. `id` is a new generateId text.
    Connection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, ConnectionType type,
               int32_t outputSlot, int32_t inputSlot);

    // {"end", "id", "inputSlot", "outputSlot", "start", "type"}: the ends as their connIds.
    nlohmann::json serialize() const;

    std::string id;
    std::shared_ptr<Connectable> start;
    std::shared_ptr<Connectable> end;  // always an effect
    ConnectionType type;
    int32_t inputSlot;
    int32_t outputSlot;

    LifetimeTracker lifetime;
};
