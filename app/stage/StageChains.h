#pragma once
// The list model of stage mode: every graph node as a channel, grouped by the chain that reaches it and
// ordered from the chain's first node towards its outputs, then rearranged by the performer's saved
// order. Pure functions over the bridge's snapshot records; the stage view keeps the state.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "bridge/BridgeRecords.h"

struct StageChannel {
    GraphNode node;
    int chain = 0;  // ordinal of the root whose walk last placed the node; 0 when no root reaches it
    int depth = 0;  // connections on the longest path found from that root
    bool isOutput = false;  // no connection starts at the node
};

namespace stageChains {

// Nodes come in snapshot order (effects, then sources). A root is a node into which no connection
// leads; each root's breadth-first walk deepens what it reaches over longer paths, so a node reached
// from two roots belongs to the one with the longer path (the earlier one on a tie). Depths never grow
// past the node count, so a cycle cannot keep the walk going. The result is sorted stably by chain,
// then depth; a non-empty saved order then takes the named ids first, in its order, and the rest after.
QList<StageChannel> derive(const QList<GraphNode>& nodes, const QList<GraphConnection>& connections,
                           const QStringList& order);

// The node the stage monitor shows: the solo, else the chosen node (each only while it exists), else the
// deepest output (the first on a tie), else the last channel; empty without channels.
QString monitorNode(const QList<StageChannel>& channels, const QString& soloId, const QString& choice);

// The ids of the channels after moving `id` to insertion index `index` (counted before the removal);
// nothing when no channel has that id.
std::optional<QStringList> reorder(const QList<StageChannel>& channels, const QString& id, int index);

}  // namespace stageChains
