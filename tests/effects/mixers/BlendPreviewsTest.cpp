// Blend's previews: one frame per blend mode showing the effect's output under that mode, rebuilt
// when the input's size changes, rendered again every 60th frame only while the node is selected,
// dropped by resetState and shown under "Blend Previews" in the engine-side panel.
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>

#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/mixers/BlendShader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/gui/ImGuiWidgets.h"
#include "tests/effects/filters/FilterContactSheet.h"
#include "tests/effects/mixers/MixerTestSupport.h"
#include "tests/gui/HeadlessImGui.h"

namespace halcyra::test {
namespace {

using BlendPreviewsTest = MixerTableTest;

std::shared_ptr<BlendShader> makeBlend() {
    return std::dynamic_pointer_cast<BlendShader>(makeEffect(80, "blend", nlohmann::json(0)));
}

void fill(ofFbo& frame, Rgba rgba) {
    frame.begin();
    ofClear(static_cast<float>(rgba[0]), static_cast<float>(rgba[1]), static_cast<float>(rgba[2]),
            static_cast<float>(rgba[3]));
    frame.end();
}

TEST_F(BlendPreviewsTest, EachModeHasAPreviewOfItsOwnOutputAndASizeChangeRebuildsThem) {
    auto plasma = make(24);
    setTime(2.0f);
    auto layer = render(*plasma, solidFrame({0, 0, 0, 255}, kImageWidth, kImageHeight));
    auto blend = makeBlend();
    ASSERT_TRUE(blend);
    connectFrame(blend, 1, layer);
    EXPECT_FALSE(blend->previewsReady);
    EXPECT_TRUE(blend->previews.empty());

    render(*blend, testImage);
    ASSERT_TRUE(blend->previewsReady);
    ASSERT_EQ(blend->previews.size(), BlendModeNames.size());
    ASSERT_TRUE(blend->previewCanvas);
    EXPECT_EQ(blend->previewCanvas->getWidth(), kImageWidth);
    EXPECT_EQ(blend->previewFrameCount, 1);

    // Each preview is what the effect renders with that mode, and differs from every other one.
    ContactSheet sheet(5, kImageWidth, kImageHeight);
    sheet.add("input", testImagePixels());
    sheet.add("layer (Plasma)", readPixels(*layer));
    std::vector<Pixels> shown;
    for (size_t mode = 0; mode < BlendModeNames.size(); ++mode) {
        const std::string& name = BlendModeNames[mode];
        SCOPED_TRACE(name);
        ASSERT_EQ(blend->previews.count(name), 1u);
        const ofFbo& preview = *blend->previews.at(name);
        EXPECT_EQ(preview.getWidth(), kImageWidth);
        EXPECT_EQ(preview.getHeight(), kImageHeight);
        shown.push_back(readPixels(preview));
        sheet.add(name, shown.back());

        auto alone = makeBlend();
        connectFrame(alone, 1, layer);
        alone->typedSettings->mode->setIntValue(static_cast<int>(mode));
        const Pixels direct = readPixels(*render(*alone, testImage));
        EXPECT_FALSE(drawsItsOwnPicture(shown.back(), direct)) << "the preview is not the mode's output";
        for (size_t other = 0; other < mode; ++other)
            EXPECT_TRUE(drawsItsOwnPicture(shown.back(), shown[other])) << "same as " << BlendModeNames[other];
    }
    if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(sheet.save(std::filesystem::path(folder) / "blend-previews.png"));
    }

    // Same size: the previews stay. Another width, or only another height: built again at that size.
    const std::shared_ptr<ofFbo> firstMix = blend->previews.at("Mix");
    render(*blend, testImage);
    EXPECT_EQ(blend->previews.at("Mix"), firstMix);
    EXPECT_EQ(blend->previewFrameCount, 2);
    for (const auto& [width, height] : {std::pair{160, 90}, std::pair{160, 60}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        auto small = solidFrame({200, 40, 40, 255}, width, height);
        const std::shared_ptr<ofFbo> before = blend->previews.at("Mix");
        render(*blend, small);
        ASSERT_EQ(blend->previews.size(), BlendModeNames.size());
        const std::shared_ptr<ofFbo> mix = blend->previews.at("Mix");
        EXPECT_NE(mix, before);
        EXPECT_EQ(blend->previewCanvas->getWidth(), width);
        EXPECT_EQ(blend->previewCanvas->getHeight(), height);
        EXPECT_EQ(blend->previewFrameCount, 1);
        for (const auto& [name, preview] : blend->previews) {
            EXPECT_EQ(preview->getWidth(), width) << name;
            EXPECT_EQ(preview->getHeight(), height) << name;
        }
        // Darken of the red frame with the layer: never brighter than the red frame in any channel.
        const Pixels darken = readPixels(*blend->previews.at("Darken"));
        const Rgba corner = darken.at(width - 1, height - 1);
        EXPECT_LE(corner[0], 202) << describe(corner);
        EXPECT_LE(corner[1], 42) << describe(corner);
    }
}

TEST_F(BlendPreviewsTest, PreviewsAreRenderedAgainEverySixtiethFrameOnlyWhileSelected) {
    auto main = solidFrame({153, 77, 204, 255}, 16, 16);
    auto layer = solidFrame({0, 0, 255, 255}, 16, 16);
    auto blend = makeBlend();
    ASSERT_TRUE(blend);
    connectFrame(blend, 1, layer);
    blend->typedSettings->mode->setIntValue(0);  // Mix: the output is the layer
    auto canvas = solidFrame({0, 0, 0, 0}, 16, 16);
    auto mixCentre = [&] { return readPixels(*blend->previews.at("Mix")).centre(); };
    ShaderChainerService* chain = ShaderChainerService::getService();
    chain->clearSelection();

    blend->shade(main, canvas);
    ASSERT_TRUE(isNear(mixCentre(), {0, 0, 255, 255})) << describe(mixCentre());
    fill(*layer, {0, 255, 0, 255});

    // Not selected: the previews keep the picture they were built with, frame 60 included.
    for (int frame = 2; frame <= 2 * BlendShader::previewInterval; ++frame) blend->shade(main, canvas);
    EXPECT_TRUE(isNear(mixCentre(), {0, 0, 255, 255})) << describe(mixCentre());
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {0, 255, 0, 255})) << "the output follows the layer";

    // Selected: the next multiple of 60 renders them again, and not a frame before.
    chain->selectConnectable(blend);
    while (blend->previewFrameCount < 3 * BlendShader::previewInterval - 1) blend->shade(main, canvas);
    EXPECT_TRUE(isNear(mixCentre(), {0, 0, 255, 255})) << describe(mixCentre());
    blend->shade(main, canvas);
    EXPECT_TRUE(isNear(mixCentre(), {0, 255, 0, 255})) << describe(mixCentre());
    EXPECT_TRUE(isNear(readPixels(*blend->previews.at("Multiply")).centre(), {0, 77, 0, 255}));

    // Another node selected: no more renders.
    fill(*layer, {255, 0, 0, 255});
    chain->selectConnectable(makeBlend());
    for (int frame = 0; frame < BlendShader::previewInterval; ++frame) blend->shade(main, canvas);
    EXPECT_TRUE(isNear(mixCentre(), {0, 255, 0, 255})) << describe(mixCentre());
    chain->clearSelection();
}

TEST_F(BlendPreviewsTest, ResetStateDropsThePreviewsAndTheNextFrameBuildsThem) {
    auto blend = makeBlend();
    ASSERT_TRUE(blend);
    render(*blend, testImage);
    ASSERT_TRUE(blend->previewsReady);
    const std::shared_ptr<ofFbo> firstMix = blend->previews.at("Mix");

    blend->resetState();
    EXPECT_TRUE(blend->previews.empty());
    EXPECT_FALSE(blend->previewCanvas);
    EXPECT_FALSE(blend->previewsReady);

    // Without a layer every mode shows the main input.
    render(*blend, testImage);
    ASSERT_EQ(blend->previews.size(), BlendModeNames.size());
    EXPECT_NE(blend->previews.at("Mix"), firstMix);
    EXPECT_FALSE(drawsItsOwnPicture(readPixels(*blend->previews.at("Screen")), testImagePixels()));
}

// The panel: the connected inputs' strengths, then the heading and one picture per mode, in the
// order of BlendModeNames, each named under its picture.
TEST_F(BlendPreviewsTest, ThePanelShowsThePreviewsUnderTheirHeadingInModeOrder) {
    auto blend = makeBlend();
    ASSERT_TRUE(blend);
    connectFrame(blend, 0, testImage);
    connectFrame(blend, 1, solidFrame({0, 0, 255, 255}, kImageWidth, kImageHeight));
    render(*blend, testImage);
    ASSERT_TRUE(blend->previewsReady);

    HeadlessImGui gui;
    gui.windowSize = ImVec2(900, 2000);
    ImGui::GetIO().DisplaySize = ImVec2(1000, 2100);  // nothing clipped away
    std::string text;
    gui.frame(ImVec2(-10, -10), false, [&] {
        ImGui::LogToBuffer();
        blend->drawSettings();
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });

    EXPECT_NE(text.find("Main Input Strength"), std::string::npos) << text;
    EXPECT_NE(text.find("Input 2 Strength"), std::string::npos) << text;
    EXPECT_EQ(text.find("Input 3 Strength"), std::string::npos) << "slot 2 is free: its row is hidden";
    size_t at = text.find("Blend Previews");
    ASSERT_NE(at, std::string::npos) << text;
    for (const std::string& name : BlendModeNames) {
        const size_t next = text.find(name, at);
        EXPECT_NE(next, std::string::npos) << name << " after position " << at << " in\n" << text;
        if (next != std::string::npos) at = next + name.size();
    }

    // The pictures drawn are the previews' textures, in mode order.
    std::vector<ImTextureID> images;
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_TRUE(data);
    for (int list = 0; list < data->CmdListsCount; ++list)
        for (const ImDrawCmd& command : data->CmdLists[list]->CmdBuffer)
            if (command.TextureId != ImGui::GetIO().Fonts->TexID &&
                (images.empty() || images.back() != command.TextureId))
                images.push_back(command.TextureId);
    ASSERT_EQ(images.size(), BlendModeNames.size());
    for (size_t mode = 0; mode < BlendModeNames.size(); ++mode)
        EXPECT_EQ(images[mode], halcyra::gui::textureImGuiId(blend->previews.at(BlendModeNames[mode])->getTexture()))
            << BlendModeNames[mode];
}

}  // namespace
}  // namespace halcyra::test
