// The custom controls in headless Dear ImGui frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/gui/ImGuiWidgets.h"
#include "engine/parameters/Parameter.h"
#include "tests/gui/HeadlessImGui.h"

using namespace halcyra::gui;
using halcyra::test::HeadlessImGui;

namespace {

// The range slider with a track of 3000 usable pixels (frame inset 2 and half a grab at each
// end), so that the whole-pixel mouse positions Dear ImGui works with fall on exact fractions.
constexpr float kTrackPixels = 3000.0f;
bool drawRangeSlider(float* low, float* high, ImVec2* frameMin) {
    ImGui::PushItemWidth(kTrackPixels + 4.0f + ImGui::GetStyle().GrabMinSize);
    bool hasChanged = rangeSliderFloat("##rangeSlider", low, high, 0.0f, 1.0f);
    ImGui::PopItemWidth();
    *frameMin = ImGui::GetItemRectMin();
    return hasChanged;
}
ImVec2 trackPoint(const ImVec2& frameMin, float t) {
    return ImVec2(frameMin.x + 2.0f + ImGui::GetStyle().GrabMinSize / 2.0f + t * kTrackPixels, frameMin.y + 5.0f);
}

}  // namespace

TEST(RangeSlider, AClickMovesTheNearerHandleAndTheHighOneAtTheMidpoint) {
    struct Case {
        float at;
        float low, high;
    };
    // 0.1234 of the track is pixel 370.2, which the mouse reads as 370: 0.12333.., kept as "%.3f" shows it.
    for (Case c :
         {Case{0.3f, 0.3f, 0.8f}, Case{0.6f, 0.2f, 0.6f}, Case{0.5f, 0.2f, 0.5f}, Case{0.1234f, 0.123f, 0.8f}}) {
        HeadlessImGui gui;
        float low = 0.2f, high = 0.8f;
        bool hasChanged = false;
        ImVec2 frameMin;
        auto draw = [&] { hasChanged |= drawRangeSlider(&low, &high, &frameMin); };
        gui.frame(ImVec2(-10, -10), false, draw);
        gui.click(trackPoint(frameMin, c.at), draw);
        SCOPED_TRACE(c.at);
        EXPECT_TRUE(hasChanged);
        EXPECT_NEAR(low, c.low, 1e-6f);
        EXPECT_NEAR(high, c.high, 1e-6f);
    }
}

TEST(RangeSlider, CtrlClickEditsTheLowValueAsText) {
    HeadlessImGui gui;
    float low = 0.2f, high = 0.8f;
    ImVec2 frameMin;
    bool isText = false;
    auto draw = [&] {
        drawRangeSlider(&low, &high, &frameMin);
        isText = ImGui::TempInputIsActive(ImGui::GetID("##rangeSlider"));
    };
    gui.frame(ImVec2(-10, -10), false, draw);
    ImGui::GetIO().KeyCtrl = true;
    gui.click(trackPoint(frameMin, 0.9f), draw);
    ImGui::GetIO().KeyCtrl = false;
    gui.frame(ImVec2(-10, -10), false, draw);
    EXPECT_TRUE(isText);
    EXPECT_FLOAT_EQ(low, 0.2f);  // the click that would have moved the high handle did not
    EXPECT_FLOAT_EQ(high, 0.8f);
}

TEST(Slider2D, CornersMapToTheRangesEnds) {
    HeadlessImGui gui;
    gui.windowSize = ImVec2(400, 400);
    float x = 0.3f, y = 0.3f;
    bool hasMoved = false;
    auto draw = [&] { hasMoved |= slider2D("##pad", &x, &y, -1, 1, 0, 1, 0.5f); };
    gui.frame(ImVec2(-10, -10), false, draw);
    const ImVec2 topLeft = gui.itemMin, bottomRight = gui.itemMax;
    ASSERT_GT(bottomRight.x - topLeft.x, 100.0f);
    EXPECT_NEAR(bottomRight.y - topLeft.y, (bottomRight.x - topLeft.x) * 0.5f, 1.0f);

    gui.click(topLeft, draw);
    EXPECT_TRUE(hasMoved);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    // Pressed on the last pixel inside, then dragged past the corner: the pad clamps to its edge.
    const ImVec2 lastPixel(bottomRight.x - 1, bottomRight.y - 1);
    gui.frame(lastPixel, false, draw);
    gui.frame(lastPixel, true, draw);
    EXPECT_GT(x, 0.99f);
    gui.frame(ImVec2(bottomRight.x + 20, bottomRight.y + 20), true, draw);
    gui.frame(ImVec2(bottomRight.x + 20, bottomRight.y + 20), false, draw);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);

    // Half way across, a quarter down.
    gui.click(ImVec2((topLeft.x + bottomRight.x) / 2, topLeft.y + (bottomRight.y - topLeft.y) / 4), draw);
    EXPECT_NEAR(x, 0.0f, 0.01f);
    EXPECT_NEAR(y, 0.25f, 0.01f);
}

// Tiles of two categories given out of order: the grid shows "Lines" (two tiles, wrapping at the
// narrow window) above "Shapes", and a click writes the tile's own position in the given list.
TEST(SelectableGrid, GroupsByCategoryWrapsAndWritesTheClickedIndex) {
    HeadlessImGui gui;
    gui.windowSize = ImVec2(180, 500);  // room for two cells a row
    auto tile = [](const char* name, const char* category, int index) {
        auto item = std::make_shared<ParameterTileItem>();
        item->name = name;
        item->category = category;
        item->index = index;
        return item;
    };
    std::vector<std::shared_ptr<ParameterTileItem>> items = {tile("circle", "Shapes", 0), tile("hatch", "Lines", 1),
                                                             tile("grid", "Lines", 2), tile("wave", "Lines", 3),
                                                             nullptr};
    Parameter selected("Icon", -1.0f, -1.0f, 10.0f, ParameterType_Int);
    bool isChosen = false;
    auto draw = [&] { isChosen |= selectableGrid(items, selected, true); };
    gui.frame(ImVec2(-10, -10), false, draw);

    // Sweep down the first and second columns; note each tile a click there picks.
    auto pickedDown = [&](float x) {
        std::vector<int> picked;
        for (float y = 0; y < 480; y += 6) {
            selected.setValue(-1.0f);
            gui.click(ImVec2(x, y), draw);
            if (selected.intValue >= 0 && (picked.empty() || picked.back() != selected.intValue))
                picked.push_back(selected.intValue);
        }
        return picked;
    };
    const float firstColumn = 8 + 37, secondColumn = 8 + 75 + 8 + 37;
    std::vector<int> first = pickedDown(firstColumn), second = pickedDown(secondColumn);
    EXPECT_TRUE(isChosen);
    // "grid", "hatch", "wave" sort within "Lines" as given (the order inside a category is free).
    EXPECT_EQ(first, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(second, (std::vector<int>{2}));
    EXPECT_EQ(selected.value, -1.0f);  // the last click fell on no tile
}
