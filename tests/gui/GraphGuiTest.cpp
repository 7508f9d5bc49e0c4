#include <gtest/gtest.h>

#include "engine/gui/GraphGui.h"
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
