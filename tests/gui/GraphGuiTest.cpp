#include <gtest/gtest.h>

#include "engine/gui/GraphGui.h"
#include "tests/gui/HeadlessImGui.h"
#include "tests/graph/GraphTestSupport.h"

using halcyra::test::SourceNode;

TEST(GraphGui, NoNodeHasAViewAndRemovingKeepsTheEntryButClearsTheSelection) {
    GraphGui& gui = *GraphGui::instance();
    EXPECT_EQ(gui.nodeViewFor("never-seen"), nullptr);
    EXPECT_EQ(&gui, GraphGui::instance());

    // A view a host might have made, selected.
    auto view = std::make_shared<NodeView>();
    gui.nodeViews["with-view"] = view;
    gui.selection.insert(view);
    EXPECT_EQ(gui.nodeViewFor("with-view"), view);

    gui.removeNodeView(nullptr);  // nothing to remove
    EXPECT_EQ(gui.selection.size(), 1u);

    // A node without a view: an empty entry is made, and the lookup still finds nothing.
    gui.removeNodeView(std::make_shared<SourceNode>("no-view"));
    ASSERT_EQ(gui.nodeViews.count("no-view"), 1u);
    EXPECT_EQ(gui.nodeViewFor("no-view"), nullptr);
    EXPECT_EQ(gui.selection.size(), 1u);

    // A node with a selected view: out of the selection, the entry stays.
    gui.removeNodeView(std::make_shared<SourceNode>("with-view"));
    EXPECT_TRUE(gui.selection.empty());
    EXPECT_EQ(gui.nodeViewFor("with-view"), view);
}

TEST(TileBrowserView, GroupsTilesByCategoryAndSelectsTheFirstOfSeveral) {
    TileBrowserView browser;
    EXPECT_FALSE(browser.id.empty());
    auto tile = [](const char* name, const char* category) {
        auto t = std::make_shared<Tile>();
        t->name = name;
        t->category = category;
        return t;
    };
    browser.setItems({tile("b", "Glitch"), tile("a", "Glitch"), tile("z", "Colour"), nullptr});
    ASSERT_EQ(browser.categories, (std::vector<std::string>{"Glitch", "Colour"}));
    EXPECT_EQ(browser.selectedCategory, "Glitch");
    EXPECT_EQ(browser.tilesByCategory["Glitch"][0]->name, "a");

    browser.setItems({tile("only", "One")});
    EXPECT_EQ(browser.selectedCategory, "");
    browser.setItems({});
    EXPECT_TRUE(browser.categories.empty());
    EXPECT_TRUE(browser.tilesByCategory.empty());
}

TEST(TileBrowserView, HeadersOpenOnlyTheSelectedCategoryAndTilesReportClicks) {
    halcyra::test::HeadlessImGui gui;
    gui.windowSize = ImVec2(600, 500);
    TileBrowserView browser;
    auto tile = [](const char* name, const char* category, int32_t type) {
        auto t = std::make_shared<Tile>();
        t->name = name;
        t->category = category;
        t->effectType = type;
        return t;
    };
    browser.setItems({tile("Blur", "Filter", 7), tile("Glow", "Filter", 8), tile("Plasma", "Generator", 9)});
    std::vector<std::string> clicked;
    browser.setCallback([&](const std::shared_ptr<Tile>& t) { clicked.push_back(t->name); });
    auto draw = [&] { browser.draw(); };

    // Filter (two tiles) comes first and is open: its first tile sits right under its header.
    gui.frame(ImVec2(-10, -10), false, draw);
    const float header = ImGui::GetFrameHeight();  // the font's size is known once a frame ran
    const ImVec2 origin = ImGui::GetStyle().WindowPadding;
    const float width = TileBrowserView::tileWidth(600 - 2 * origin.x, ImGui::GetStyle().ItemSpacing.x);
    gui.click(ImVec2(origin.x + width / 2, origin.y + header + 4 + width * 0.3f), draw);
    EXPECT_EQ(clicked, std::vector<std::string>{"Blur"});

    // Clicking the open header closes it and leaves no category selected.
    gui.click(ImVec2(origin.x + 40, origin.y + header / 2), draw);
    EXPECT_EQ(browser.selectedCategory, "");
    // Now both headers are closed; the second one opens and is selected.
    gui.click(ImVec2(origin.x + 40, origin.y + header * 1.5f + ImGui::GetStyle().ItemSpacing.y), draw);
    EXPECT_EQ(browser.selectedCategory, "Generator");

    // A single-list browser draws the first category's tiles with no headers.
    TileBrowserView single(true);
    single.setItems({tile("Blur", "Filter", 7), tile("Plasma", "Generator", 9)});
    std::string singleClicked;
    single.setCallback([&](const std::shared_ptr<Tile>& t) { singleClicked = t->name; });
    auto drawSingle = [&] { single.draw(); };
    gui.frame(ImVec2(-10, -10), false, drawSingle);
    gui.click(ImVec2(origin.x + width / 2, origin.y + width * 0.3f), drawSingle);
    EXPECT_EQ(singleClicked, single.tilesByCategory[single.categories.front()].front()->name);
}
