// The vector operators of imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <limits>

#include "engine/gui/CommonViews.h"
#include "engine/parameters/Parameter.h"
#include "tests/gui/HeadlessImGui.h"

using halcyra::test::HeadlessImGui;

TEST(CommonViews, FormatTimeShowsMinutesSecondsAndHoursFromOneHour) {
    struct Case {
        float seconds;
        const char* text;
    };
    // 65.9 loses its fraction and gives 1 minute 5 seconds; 3725 is 1 * 3600 + 2 * 60 + 5, with
    // the hour unpadded. 3599 is the last whole second shown without hours. Negative, NaN and huge
    // values give "00:00".
    for (Case c : {Case{65.9f, "01:05"}, Case{3599, "59:59"}, Case{3725, "1:02:05"}, Case{0, "00:00"},
                   Case{-3, "00:00"}, Case{std::numeric_limits<float>::quiet_NaN(), "00:00"}, Case{1e30f, "00:00"}})
        EXPECT_EQ(CommonViews::formatTime(c.seconds), c.text) << c.seconds;
}

TEST(CommonViews, FlipToggleOnlyForOrderDependentBlendModes) {
    // Values outside the listed modes, such as -1 and 20, must hide the toggle too, and so must
    // 11, which sits between two modes that show it.
    for (int mode = -1; mode <= 20; ++mode) {
        bool isShown = mode == 0 || mode == 7 || mode == 8 || mode == 9 || mode == 10 || mode == 12;
        EXPECT_EQ(CommonViews::isFlipShownFor(mode), isShown) << mode;
    }
}

TEST(CommonViews, CropDragIsNormalisedWhicheverWayItGoes) {
    struct Case {
        ImVec2 from, to;  // fractions of the area
        float minX, maxX, minY, maxY;
        bool hasChanged;
    };
    // Whole pixels: 0.25 and 0.75 of 256 x 144.
    for (Case c : {Case{{0.75f, 0.75f}, {0.25f, 0.25f}, 0.25f, 0.75f, 0.25f, 0.75f, true},
                   Case{{0.25f, 0.75f}, {0.75f, 0.25f}, 0.25f, 0.75f, 0.25f, 0.75f, true},
                   Case{{0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, 1.0f, 0.0f, 1.0f, false},        // the crop it had
                   Case{{0.5f, 0.25f}, {0.5f, 0.25f}, 0.5f, 0.5f, 0.25f, 0.25f, true}}) {  // a click
        HeadlessImGui gui;
        gui.windowSize = ImVec2(400, 300);
        Parameter minX("Min X", 0.0f, ParameterType_Float), maxX("Max X", 1.0f, ParameterType_Float);
        Parameter minY("Min Y", 0.0f, ParameterType_Float), maxY("Max Y", 1.0f, ParameterType_Float);
        bool hasChanged = false;
        auto draw = [&] { hasChanged |= CommonViews::CropSelector("crop", minX, maxX, minY, maxY); };
        // This frame keeps the mouse outside and only serves to learn where the area lies.
        gui.frame(ImVec2(-10, -10), false, draw);
        const ImVec2 area = gui.itemMin;
        auto at = [&](ImVec2 f) { return ImVec2(area.x + f.x * 256.0f, area.y + f.y * 144.0f); };
        // The far edges are the last pixel inside: clamping makes them 1.
        auto inside = [&](ImVec2 f) {
            // A fraction of 1 maps to offset 256, one past the area, where a press would miss it.
            // Capping at 255 and 143 keeps the press and the first drag step inside; the later
            // step to at(c.to) reaches the true edge.
            return ImVec2(std::min(at(f).x, area.x + 255.0f), std::min(at(f).y, area.y + 143.0f));
        };
        gui.frame(inside(c.from), false, draw);
        gui.frame(inside(c.from), true, draw);
        gui.frame(inside(c.to), true, draw);
        // In the third case the drag moves from 255/256 to 1 here and still has to report no
        // change, so positions passed on the way must not set the flag.
        gui.frame(at(c.to), true, draw);
        gui.frame(at(c.to), false, draw);
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " + std::to_string(c.to.x) + "," +
                     std::to_string(c.to.y));
        EXPECT_EQ(hasChanged, c.hasChanged);
        EXPECT_FLOAT_EQ(minX.value, c.minX);
        EXPECT_FLOAT_EQ(maxX.value, c.maxX);
        EXPECT_FLOAT_EQ(minY.value, c.minY);
        EXPECT_FLOAT_EQ(maxY.value, c.maxY);
        EXPECT_EQ(minX.intValue, static_cast<int>(c.minX));  // written with the mirrors
    }
}

TEST(CommonViews, PickerNamesOnlyTilesThatExistAndWritesTheChosenOne) {
    std::vector<std::shared_ptr<ParameterTileItem>> tiles;
    for (const char* name : {"noise", "paper", "stone"}) {
        auto tile = std::make_shared<ParameterTileItem>();
        tile->name = name;
        // The size before the push is the tile's own position, so the indices run 0, 1, 2 in list
        // order.
        tile->index = static_cast<int32_t>(tiles.size());
        tiles.push_back(tile);
    }
    EXPECT_EQ(CommonViews::tileName(tiles, 1), "paper");
    for (int index : {-1, 3, 1000}) EXPECT_EQ(CommonViews::tileName(tiles, index), "") << index;
    EXPECT_EQ(CommonViews::tileName({}, 0), "");

    HeadlessImGui gui;
    gui.windowSize = ImVec2(300, 200);
    Parameter texture("Texture", 7.0f, -1.0f, 10.0f, ParameterType_Int);  // no such tile
    std::map<std::string, bool> openFlags;
    bool isChosen = false;
    ImVec2 pickerTopLeft(-1, -1);
    auto draw = [&] {
        isChosen |= CommonViews::TileSelector("Current Texture: ", texture, tiles, openFlags, 0, true);
        // The lookup gives null until the picker has been drawn once, so a position that is still
        // negative means it never appeared.
        if (ImGuiWindow* picker = ImGui::FindWindowByName("##Texture")) pickerTopLeft = picker->Pos;
    };
    gui.frame(ImVec2(-10, -10), false, draw);
    EXPECT_FALSE(openFlags.at(texture.paramId));  // added as closed
    const ImVec2 button = (gui.itemMin + gui.itemMax) * 0.5f;
    gui.click(button, draw);
    ASSERT_TRUE(openFlags.at(texture.paramId));
    gui.frame(ImVec2(-10, -10), false, draw);
    ASSERT_GE(pickerTopLeft.x, 0.0f);

    // From the picker's corner, 8 of padding, a tile of 75, 8 of spacing and half a tile make x =
    // 128, and 8 + 37 makes y = 45: the middle of the tile with index 1.
    gui.click(pickerTopLeft + ImVec2(8 + 75 + 8 + 37, 8 + 37), draw);  // the second tile
    EXPECT_TRUE(isChosen);
    EXPECT_EQ(texture.intValue, 1);
    EXPECT_TRUE(openFlags.at(texture.paramId));  // the picker stays open until its button closes it
}
