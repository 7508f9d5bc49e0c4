#include "engine/gui/GraphGui.h"

#include <algorithm>

#include "engine/core/Identifiers.h"
#include "engine/graph/Connectable.h"

TileBrowserView::TileBrowserView(bool isSingleList) : id(generateId()), isSingleList(isSingleList) {}

void TileBrowserView::setItems(const std::vector<std::shared_ptr<Tile>>& tiles) {
    tilesByCategory.clear();
    categories.clear();
    for (const auto& tile : tiles) {
        if (!tile) continue;
        auto& list = tilesByCategory[tile->category];
        if (list.empty()) categories.push_back(tile->category);
        list.push_back(tile);
    }
    std::stable_sort(categories.begin(), categories.end(), [&](const std::string& a, const std::string& b) {
        size_t sizeA = tilesByCategory[a].size(), sizeB = tilesByCategory[b].size();
        return sizeA != sizeB ? sizeA > sizeB : a < b;
    });
    for (auto& [category, list] : tilesByCategory)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    selectedCategory = categories.size() >= 2 ? categories.front() : std::string();
}

GraphGui* GraphGui::instance() {
    static GraphGui* gui = new GraphGui();
    return gui;
}

std::shared_ptr<NodeView> GraphGui::nodeViewFor(const std::string& connId) const {
    auto found = nodeViews.find(connId);
    return found == nodeViews.end() ? nullptr : found->second;
}

void GraphGui::removeNodeView(const std::shared_ptr<Connectable>& node) {
    if (!node) return;
    const std::shared_ptr<NodeView>& view = nodeViews[node->connId()];
    if (view) selection.erase(view);
}
