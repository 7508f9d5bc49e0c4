#pragma once
// The engine-side record of the node graph's layout: a node view (the node's editor position) per
// connectable id, and the selected views. The program's editor keeps its own layout, so nothing
// here creates views: every lookup finds none and positions come from the nodes. The record still
// answers, because the node serializers and the remove commands ask it.
//
// Threads: engine thread; no lock (the singleton is made on first use).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Connectable;

struct NodeView {
    int32_t x = 0;
    int32_t y = 0;
};

// One entry of a catalogue browser: kind 0 an effect, 2 a library video.
struct Tile {
    std::string name;
    std::string category;
    int kind = 0;
    std::string effectType;
};

// A browser of tiles by category, drawn with Dear ImGui when a host draws it (none does here).
class TileBrowserView {
public:
    explicit TileBrowserView(bool isSingleList = false);

    // Groups the tiles by category: categories by their number of tiles (most first, then by
    // name), each category's tiles by name; with two or more categories the first is selected.
    void setItems(const std::vector<std::shared_ptr<Tile>>& tiles);
    void setCallback(std::function<void(const std::shared_ptr<Tile>&)> callback) { onClick = std::move(callback); }

    std::string id;
    bool isSingleList;
    std::map<std::string, std::vector<std::shared_ptr<Tile>>> tilesByCategory;
    std::vector<std::string> categories;  // display order
    std::string selectedCategory;         // empty when none
    std::string emptyCategory = "emptyCategory";
    std::function<void(const std::shared_ptr<Tile>&)> onClick;
};

class GraphGui {
public:
    static GraphGui* instance();

    // The view stored under `connId`; null when there is none.
    std::shared_ptr<NodeView> nodeViewFor(const std::string& connId) const;
    // Takes the node's view out of the selection. The map keeps its entry (an empty one is made
    // when there was none).
    void removeNodeView(const std::shared_ptr<Connectable>& node);

    std::map<std::string, std::shared_ptr<NodeView>> nodeViews;
    std::set<std::shared_ptr<NodeView>> selection;
    // The catalogue browsers: effects, sources, library videos.
    TileBrowserView effectsBrowser, sourcesBrowser, libraryBrowser;

private:
    GraphGui() = default;
};
