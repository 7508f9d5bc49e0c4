/*
 * Sorts catalogue tiles into categories, draws them as a grid with Dear ImGui, and answers
 * questions about node views by connectable id. setItems builds the category order, the tile lists
 * and the first selection; draw then reads these in each frame, changes the selection when a
 * header is clicked, and passes clicked tiles to the callback. The position functions go through
 * nodeViewFor and fall back to the caller's values, or do nothing, when it finds no view.
 */
#include "engine/gui/GraphGui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/core/Identifiers.h"
#include "engine/graph/Connectable.h"
#include "engine/gui/CommonViews.h"
#include "engine/gui/ImGuiWidgets.h"
#include "engine/kit/ofTexture.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/ParameterService.h"

// The generated id goes into the names of the headers, hearts and text tiles, so two browsers with
// the same categories in one window do not share widget state.
TileBrowserView::TileBrowserView(bool isSingleList) : id(generateId()), isSingleList(isSingleList) {}

void TileBrowserView::setItems(const std::vector<std::shared_ptr<Tile>>& tiles) {
    tilesByCategory.clear();
    categories.clear();
    for (const auto& tile : tiles) {
        if (!tile) continue;
        auto& list = tilesByCategory[tile->category];
        // An empty list means this is the category's first tile, so its name is added once however
        // many tiles follow. Null tiles are skipped earlier and create no category.
        if (list.empty()) categories.push_back(tile->category);
        list.push_back(tile);
    }
    // Categories with 3 Blur, 5 Colour and 3 Audio tiles come out as Colour, Audio, Blur. The
    // names compared are all keys of the map already, so the lookups add nothing to it.
    std::stable_sort(categories.begin(), categories.end(), [&](const std::string& a, const std::string& b) {
        size_t sizeA = tilesByCategory[a].size(), sizeB = tilesByCategory[b].size();
        return sizeA != sizeB ? sizeA > sizeB : a < b;
    });
    for (auto& [category, list] : tilesByCategory)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    // A lone category is drawn without a header and needs no selection.
    selectedCategory = categories.size() >= 2 ? categories.front() : std::string();
}

float TileBrowserView::tileWidth(float availableWidth, float itemSpacingX) {
    // With 400 pixels and a spacing of 8 a tile is (400 - 4 - 16) / 3, about 126.7 wide. The floor
    // of 1 keeps a very narrow window from giving a negative size.
    return std::max((availableWidth - 4 - 2 * itemSpacingX) / 3, 1.0f);
}

void TileBrowserView::draw() {
    if (categories.empty()) return;
    auto drawTiles = [&](const std::vector<std::shared_ptr<Tile>>& tiles) {
        const float width = tileWidth(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
        const ImVec2 size(width, 0.625f * width);
        const auto& fonts = FontLibrary::instance().fonts;
        CommonViews::FontScope font(fonts ? fonts->tileFont : nullptr);
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto& tile = tiles[i];
            // Tiles 0, 3, 6 and so on start a row. The group makes the tile and the line under it
            // one item, so SameLine sets the next tile beside both.
            if (i % 3 != 0) ImGui::SameLine();
            ImGui::BeginGroup();
            const std::string tileId = "##tile_" + tile->name + "_" + id;
            const bool isClicked =
                tile->preview && tile->preview->isAllocated()
                    ? ImGui::ImageButton(halcyra::gui::textureImGuiId(*tile->preview), size)
                    : ImGui::Button((tile->name + tileId).c_str(), size);
            // The callback runs while the lists are being walked, so it must not call setItems,
            // which would clear them under the loop.
            if (isClicked && onClick) onClick(tile);
            if (tile->kind == 0) {
                ParameterService* parameters = ParameterService::getService();
                // U+E87D (a filled heart) for a favourite, U+E87E (an outline) otherwise.
                const char* heart = parameters->isFavoriteShaderType(tile->effectType) ? "\xee\xa1\xbd" : "\xee\xa1\xbe";
                if (CommonViews::TextButton(heart, "##favorite_" + tile->name + "_" + id))
                    parameters->toggleFavoriteShaderType(tile->effectType);
                ImGui::SameLine();
                // No community credits are kept, so every tile gets the plain hit area.
                CommonViews::InvisibleIconButton("##" + tile->name + "_invisible_icon");
            } else if (auto library = std::dynamic_pointer_cast<LibraryTile>(tile)) {
                char status[48];
                if (library->isDownloading)
                    std::snprintf(status, sizeof status, "%.0f %%", library->progress * 100.0f);
                else
                    std::snprintf(status, sizeof status, "%s", library->isDownloaded ? "Downloaded" : "Not downloaded");
                ImGui::TextUnformatted(status);
            }
            ImGui::EndGroup();
        }
    };
    if (categories.size() < 2 || isSingleList) {
        drawTiles(tilesByCategory[categories.front()]);
        return;
    }
    for (const auto& category : categories) {
        const bool isSelected = category == selectedCategory;
        // Forces the header to match the selection in each frame, so the answer below differs from
        // isSelected only in the frame of a click. When a later header is opened, the earlier one
        // is still drawn open in that frame and closes in the next.
        ImGui::SetNextItemOpen(isSelected, ImGuiCond_Always);
        const bool isOpen = ImGui::CollapsingHeader((category + "##" + id).c_str());
        if (isOpen && !isSelected) selectedCategory = category;  // opening one selects it
        if (!isOpen && isSelected) selectedCategory.clear();     // closing the open one leaves none
        if (isOpen) drawTiles(tilesByCategory[category]);
    }
}

GraphGui* GraphGui::instance() {
    static GraphGui* gui = new GraphGui();
    return gui;
}

// A missing entry and an entry holding a null view give the same answer, so callers need one test.
std::shared_ptr<NodeView> GraphGui::nodeViewFor(const std::string& connId) const {
    auto found = nodeViews.find(connId);
    return found == nodeViews.end() ? nullptr : found->second;
}

void GraphGui::removeNodeView(const std::shared_ptr<Connectable>& node) {
    if (!node) return;
    const std::shared_ptr<NodeView>& view = nodeViews[node->connId()];
    if (view) selection.erase(view);
}

std::pair<float, float> GraphGui::positionToSave(const std::string& connId, float x, float y) const {
    if (auto view = nodeViewFor(connId)) return {static_cast<float>(view->x), static_cast<float>(view->y)};
    return {x, y};
}

void GraphGui::storeLoadedPosition(const std::string& connId, float x, float y) {
    auto view = nodeViewFor(connId);
    if (!view) return;
    // Far outside any editor, but never an undefined conversion.
    view->x = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    // Converting a float outside the int32_t range is undefined, and 1e9 lies inside it. The
    // fraction is dropped: 12.7 is stored as 12 and saved as 12.
    view->y = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
}
