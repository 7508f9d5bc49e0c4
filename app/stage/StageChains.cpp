/*
 * Turns a snapshot of nodes and connections into an ordered channel list and answers questions
 * about that list. The derived list is the input for choosing the monitored node and for moving a
 * channel. The id list that a move yields can be passed back as the saved order of the next
 * derivation. No state is kept between calls.
 */
#include "app/stage/StageChains.h"

#include <QHash>
#include <algorithm>

namespace stageChains {

QList<StageChannel> derive(const QList<GraphNode>& nodes, const QList<GraphConnection>& connections,
                           const QStringList& order) {
    QHash<QString, int> inDegree;
    QHash<QString, QStringList> successors;
    // Entering each node with 0 first lets the root test below tell a node without inputs from one
    // that has some.
    for (const GraphNode& node : nodes) inDegree.insert(node.id, 0);
    for (const GraphConnection& connection : connections) {
        successors[connection.from].append(connection.to);
        inDegree[connection.to] += 1;
    }

    // A simple path has fewer connections than there are nodes: a longer one went round a cycle.
    const int depthLimit = int(nodes.size());
    QHash<QString, int> depth;
    QHash<QString, int> chain;
    int roots = 0;
    for (const GraphNode& node : nodes) {
        // Nodes that lie on a cycle without a root leading in are not walked; they fall back to
        // chain 0 and depth 0 when the channels are built.
        if (inDegree.value(node.id) != 0 || depth.contains(node.id)) continue;
        depth.insert(node.id, 0);
        chain.insert(node.id, roots);
        QList<QString> queue{node.id};
        for (qsizetype head = 0; head < queue.size(); ++head) {
            const QString current = queue[head];
            const auto next = successors.constFind(current);
            if (next == successors.constEnd()) continue;
            for (const QString& successor : *next) {
                const int d = depth.value(current);
                // A node is entered again only over a longer path. With A to B, A to C and B to C,
                // C first gets depth 1, then 2 through B, and is queued again so that its
                // successors deepen too.
                if (depth.contains(successor) && depth.value(successor) >= d + 1) continue;
                if (d + 1 >= depthLimit) continue;
                depth.insert(successor, d + 1);
                chain.insert(successor, chain.value(current));
                queue.append(successor);
            }
        }
        ++roots;
    }

    QList<StageChannel> channels;
    channels.reserve(nodes.size());
    for (const GraphNode& node : nodes)
        channels.append({node, chain.value(node.id, 0), depth.value(node.id, 0), !successors.contains(node.id)});
    std::stable_sort(channels.begin(), channels.end(), [](const StageChannel& a, const StageChannel& b) {
        return a.chain != b.chain ? a.chain < b.chain : a.depth < b.depth;
    });
    if (order.isEmpty()) return channels;

    QList<StageChannel> ordered;
    ordered.reserve(channels.size());
    // Saved ids whose node no longer exists match nothing and drop out of the result.
    for (const QString& id : order)
        for (const StageChannel& channel : std::as_const(channels))
            if (channel.node.id == id) ordered.append(channel);
    for (const StageChannel& channel : std::as_const(channels))
        if (!order.contains(channel.node.id, Qt::CaseSensitive)) ordered.append(channel);
    return ordered;
}

QString monitorNode(const QList<StageChannel>& channels, const QString& soloId, const QString& choice) {
    auto present = [&channels](const QString& id) {
        return !id.isEmpty() && std::any_of(channels.begin(), channels.end(),
                                            [&id](const StageChannel& channel) { return channel.node.id == id; });
    };
    if (present(soloId)) return soloId;
    if (present(choice)) return choice;
    const StageChannel* deepest = nullptr;
    // The strict comparison keeps the earlier output when two are equally deep.
    for (const StageChannel& channel : channels)
        if (channel.isOutput && (!deepest || channel.depth > deepest->depth)) deepest = &channel;
    if (deepest) return deepest->node.id;
    return channels.isEmpty() ? QString() : channels.last().node.id;
}

std::optional<QStringList> reorder(const QList<StageChannel>& channels, const QString& id, int index) {
    QStringList ids;
    for (const StageChannel& channel : channels) ids.append(channel.node.id);
    const int from = int(ids.indexOf(id));
    if (from < 0) return std::nullopt;
    ids.removeAt(from);
    // Removing an earlier entry shifts the target by one. Moving A to index 2 in A, B, C leaves B,
    // C with index 1 and gives B, A, C.
    if (from < index) --index;
    ids.insert(std::clamp(index, 0, int(ids.size())), id);
    return ids;
}

}  // namespace stageChains
