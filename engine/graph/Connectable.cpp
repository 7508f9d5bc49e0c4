/*
 * Walks the render graph through the connections that nodes share, and turns a connection into
 * JSON. Upstream searches recurse from input to input with one visited set carried through the
 * whole walk, while the downstream walk recurses along outputs with none. Both read maps keyed by
 * slot number, so lower slots are tried first.
 */
#include "engine/graph/Connectable.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Identifiers.h"

bool Connectable::hasUpstreamOfType(ConnectableType kind, VisitedSet& visited) {
    return upstreamOfType(kind, visited) != nullptr;
}

std::shared_ptr<Connectable> Connectable::upstreamOfType(ConnectableType kind, VisitedSet& visited) {
    std::shared_ptr<Connectable> self = shared_from_this();
    // The set must start empty: a node already in it yields null before its inputs are read.
    if (!visited.insert(self).second) return nullptr;
    for (const auto& [slot, connection] : inputs) {
        if (!connection || !connection->start) continue;
        const std::shared_ptr<Connectable>& start = connection->start;
        if (start->connectableType() == kind) return start;
        if (auto found = start->upstreamOfType(kind, visited)) return found;
    }
    return nullptr;
}

std::shared_ptr<Connectable> Connectable::lastInChain() {
    for (const auto& [slot, connections] : outputs) {
        // With slot 0 empty, a usable first connection in slot 10 is followed instead.
        if (connections.empty() || !connections.front() || !connections.front()->end) continue;
        return connections.front()->end->lastInChain();
    }
    return shared_from_this();
}

std::shared_ptr<Connectable> Connectable::inputNodeAt(int32_t inputSlot) {
    auto found = inputs.find(inputSlot);
    // A slot that holds a null connection counts as free.
    if (found == inputs.end() || !found->second) throw std::out_of_range("invalid map<K, T> key");
    return found->second->start;
}

// Both slots are int32_t, so swapped arguments still compile.
Connection::Connection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, ConnectionType type,
                       int32_t outputSlot, int32_t inputSlot)
    : id(generateId()),
      start(std::move(start)),
      end(std::move(end)),
      type(type),
      inputSlot(inputSlot),
      outputSlot(outputSlot) {
    lifetime.track("Connection");
}

nlohmann::json Connection::serialize() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id;
    json["start"] = start ? start->connId() : std::string();
    json["end"] = end ? end->connId() : std::string();
    json["type"] = static_cast<int32_t>(type);
    json["inputSlot"] = inputSlot;
    json["outputSlot"] = outputSlot;
    return json;
}
