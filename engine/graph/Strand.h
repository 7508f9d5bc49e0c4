#pragma once
// A connected piece of the render graph with a name: what the strand store saves and shares.
//
// Threads: engine thread (it holds live nodes and connections and keeps them alive).
#include <memory>
#include <string>
#include <vector>

#include "engine/graph/Connectable.h"

struct Strand {
    std::vector<std::shared_ptr<Connection>> connections;   // each once, in the order the walk met them
    std::vector<std::shared_ptr<Connectable>> connectables;  // each once, in the order visited
    std::string name;

    // The display names along the chains from every node without inputs, joined by "->"; a walk
    // stops descending from the node that made the name longer than 20 characters.
    static std::string strandName(const std::vector<std::shared_ptr<Connectable>>& nodes);
};
