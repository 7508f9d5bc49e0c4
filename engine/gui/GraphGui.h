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
#include <utility>
#include <vector>

class Connectable;

struct NodeView {
    int32_t x = 0;
    int32_t y = 0;
};

// One entry of a catalogue browser: kind 0 an effect, 2 a library video.
class ofTexture;

struct Tile {
    virtual ~Tile() = default;
    std::string name;
    std::string category;
    int kind = 0;            // 0 an effect, 2 a library video
    int32_t effectType = 0;  // the effect's type number, for an effect tile
    std::shared_ptr<ofTexture> preview;
};

// A library video's tile: its status text tells whether the file is here or how far it came.
struct LibraryTile : Tile {
    LibraryTile() { kind = 2; }
    bool isDownloaded = false;
    bool isDownloading = false;
    float progress = 0.0f;  // 0..1 while downloading
};

// A browser of tiles by category, drawn with Dear ImGui when a host draws it (none does here).
class TileBrowserView {
public:
    explicit TileBrowserView(bool isSingleList = false);

    // Groups the tiles by category: categories by their number of tiles (most first, then by
    // name), each category's tiles by name; with two or more categories the first is selected.
    void setItems(const std::vector<std::shared_ptr<Tile>>& tiles);
    void setCallback(std::function<void(const std::shared_ptr<Tile>&)> callback) { onClick = std::move(callback); }
    // Draws the browser into the Dear ImGui window the caller has begun: three tiles to a row,
    // 0.625 times as high as wide; with several categories (and not a single list) each is a
    // header that is open only while selected.
    void draw();
    // Tile width for `availableWidth`: three to a row with the style's spacing between.
    static float tileWidth(float availableWidth, float itemSpacingX);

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
    // The editor position a serializer writes: the node's view's when it has one, else (x, y).
    std::pair<float, float> positionToSave(const std::string& connId, float x, float y) const;
    // A loaded position goes into the node's view when it has one.
    void storeLoadedPosition(const std::string& connId, float x, float y);

    std::map<std::string, std::shared_ptr<NodeView>> nodeViews;
    std::set<std::shared_ptr<NodeView>> selection;
    // The catalogue browsers: effects, sources, library videos.
    TileBrowserView effectsBrowser, sourcesBrowser, libraryBrowser;

private:
    GraphGui() = default;
};
