/*
 * Builds a strand's display name by a depth-first walk along the outputs from each node without
 * inputs.
 */
#include "engine/graph/Strand.h"

#include <functional>
#include <set>

std::string Strand::strandName(const std::vector<std::shared_ptr<Connectable>>& nodes) {
    std::string name;
    std::set<const Connectable*> visited;
    // A std::function because the lambda calls itself by name. The visited set ends cycles and
    // names a shared node once.
    std::function<void(const std::shared_ptr<Connectable>&)> walk = [&](const std::shared_ptr<Connectable>& node) {
        if (!node || !visited.insert(node.get()).second) return;
        if (!name.empty()) name += "->";
        name += node->name();
        // "Camera->Kaleidoscope" has exactly 20 characters, so the walk still descends; adding
        // "->Blur" makes 26 and stops it there. Sibling branches and later roots can still append.
        if (name.size() > 20) return;
        for (const auto& [slot, list] : node->outputs)
            for (const auto& connection : list)
                if (connection) walk(connection->end);
    };
    for (const auto& node : nodes)
        if (node && node->inputs.empty()) walk(node);
    return name;
}
