// The filters that keep state between frames or draw with the kit rather than one program pass:
// Snowfall, Windows, Paint and VHS; and the uniforms of the mirror, kaleidoscope and tile filters
// (Mirror's mode table and hidden offsets, sizes clamped before use). One GL context per test
// process, as for the filter table.
//
// Sections: Snowfall, Windows, Paint and VHS, Uniforms and clamps, Contact sheets.
#include <utility>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/MirrorShader.h"
#include "engine/effects/filters/PaintShader.h"
#include "engine/effects/filters/SnowfallShader.h"
#include "engine/effects/filters/VHSShader.h"
#include "engine/effects/filters/WindowsShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "tests/effects/filters/FilterContactSheet.h"
#include "tests/effects/filters/FilterTestSupport.h"

namespace halcyra::test {
namespace {

class StatefulFilterTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (!gl.isValid()) return;
        FontLibrary::instance().loadEditorFonts();
        const Pixels image = testImagePixels();
        testImage = std::make_shared<ofFbo>();
        ASSERT_TRUE(testImage->allocate(image.width, image.height, GL_RGBA));
        ASSERT_TRUE(testImage->getTexture().loadData(image.rgba.data(), image.width, image.height, GL_RGBA));
    }

    template <class Effect>
    std::shared_ptr<Effect> make(ShaderType type, const std::string& param = "{}") {
        auto json = nlohmann::json::parse(std::string(R"({"osc": {}, "param": )") + param + "}");
        auto effect = std::dynamic_pointer_cast<Effect>(makeEffect(type, "id", json));
        EXPECT_TRUE(effect) << type;
        return effect;
    }

    std::shared_ptr<ofFbo> testImage;
};

bool isTransparent(const Rgba& c) {
    return c == Rgba{0, 0, 0, 0};
}

// ---- Snowfall -----------------------------------------------------------------------------------

// A change of "Flake Count" rebuilds the list in the same frame: every flake starts again above
// the top edge; the same seed gives the same fall.
TEST_F(StatefulFilterTest, SnowfallRebuildsItsFlakesInTheFrameTheCountChanges) {
    ofSetElapsedTimeSource([] { return 2.0; });
    auto fall = [&](uint32_t seed) {
        ofSeedRandom(seed);
        auto snow = make<SnowfallShader>(62, R"({"descentSpeed": 0})");
        render(*snow, testImage);
        EXPECT_EQ(snow->flakes.size(), 50u);
        snow->typedSettings->flakeCount->setValue(80);
        const Pixels frame = readPixels(*render(*snow, testImage));
        EXPECT_EQ(snow->flakes.size(), 80u);
        EXPECT_EQ(snow->flakeCount, 80);
        for (const auto& flake : snow->flakes) {
            EXPECT_LT(flake.y, 0.0f);
            EXPECT_GE(flake.x, -10.0f);  // placed within 0.9 of the width, then drifting up to 10
            EXPECT_LT(flake.x, 0.9f * kImageWidth + 10.0f);
        }
        return snow->flakes;
    };
    const auto first = fall(7), second = fall(7);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x) << i;
        EXPECT_EQ(first[i].phase, second[i].phase) << i;
    }
    ofSetElapsedTimeSource({});
}

// Each flake is the input at a quarter of its size ("size" 0.5) at the flake's place; the rest
// of the canvas stays transparent. A flake past the bottom starts again above the top.
TEST_F(StatefulFilterTest, SnowfallDrawsSmallCopiesOfTheInputAndRespawnsAboveTheTop) {
    auto snow = make<SnowfallShader>(62, R"({"Flake Count": 2, "size": 0.5, "descentSpeed": 10})");
    // The kept flake sits below the deepest reach of the respawned one (45 rows under the top).
    snow->flakes = {{40, 60, 0, 0}, {200, kImageHeight - 1.0f, 0, 1}};
    const Pixels out = readPixels(*render(*snow, testImage));
    ASSERT_EQ(snow->flakes.size(), 2u);
    EXPECT_FLOAT_EQ(snow->flakes[0].y, 60);  // speed 0 and phase 0: stays
    EXPECT_LT(snow->flakes[1].y, 0.0f);
    EXPECT_GE(snow->flakes[1].speed, 0.5f);
    // The quarter-size copy: 80 x 45 at (40, 60), bars 10 pixels wide.
    for (int bar = 0; bar < 8; ++bar) EXPECT_TRUE(isNear(out.at(40 + bar * 10 + 5, 70), kBarColours[bar], 6)) << bar;
    // The respawned flake lies at a random place above the top; it may reach into the first rows.
    for (auto [x, y] : {std::pair{30, 70}, std::pair{130, 70}, std::pair{60, 110}})
        EXPECT_TRUE(isTransparent(out.at(x, y))) << x << "," << y;
}

// Counts beyond 1 to 100 (from a saved file or a driver) are clamped before they size the list.
TEST_F(StatefulFilterTest, SnowfallClampsItsFlakeCount) {
    auto many = make<SnowfallShader>(62, R"({"Flake Count": 100000})");
    render(*many, testImage);
    EXPECT_EQ(many->flakes.size(), 100u);
    auto none = make<SnowfallShader>(62, R"({"Flake Count": -3})");
    render(*none, testImage);
    EXPECT_EQ(none->flakes.size(), 1u);
    none->resetState();
    EXPECT_TRUE(none->flakes.empty());
}

// ---- Windows ------------------------------------------------------------------------------------

class WindowsTest : public StatefulFilterTest {
protected:
    // A 400 x 200 input on a 412 x 296 canvas fills the dialog exactly: the window is the canvas.
    Pixels draw(WindowsShader& windows) {
        auto input = solidFrame({200, 60, 20, 255}, 400, 200);
        auto canvas = solidFrame({0, 0, 0, 0}, 412, 296);
        windows.shade(input, canvas);
        return readPixels(*canvas);
    }
    static double shareOf(const Pixels& p, Area area, int lumaAtLeast, int lumaBelow) {
        return share(p, area, [&](const Rgba& c, int, int) { return luma(c) >= lumaAtLeast && luma(c) < lumaBelow; });
    }
};

TEST_F(WindowsTest, DrawsTheDialogWithItsGradientTitleBarPictureAndOneButton) {
    auto windows = make<WindowsShader>(159);
    ASSERT_TRUE(windows->titleFont.isLoaded());
    const Pixels out = draw(*windows);
    EXPECT_TRUE(isNear(out.at(5, 6), {0, 0, 128, 255}, 3)) << describe(out.at(5, 6));
    EXPECT_TRUE(isNear(out.at(406, 6), {16, 132, 208, 255}, 3)) << describe(out.at(406, 6));
    EXPECT_TRUE(isNear(out.at(206, 6), {8, 66, 168, 255}, 4)) << describe(out.at(206, 6));
    EXPECT_TRUE(isNear(out.at(1, 100), {223, 223, 223, 255}, 1));  // the raised frame's inner light edge
    EXPECT_TRUE(isNear(out.at(206, 136), {200, 60, 20, 255}, 1));  // the picture
    EXPECT_GT(shareOf(out, {28, 8, 200, 30}, 240, 256), 0.03);     // white title text
    // One "OK" button at (303, 250), its focus frame dotted every 2 pixels, its caption black.
    EXPECT_TRUE(isNear(out.at(313, 265), {192, 192, 192, 255}, 1));
    EXPECT_TRUE(isNear(out.at(307, 254), {0, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(out.at(308, 254), {192, 192, 192, 255}, 1));
    EXPECT_GT(shareOf(out, {333, 256, 368, 274}, 0, 60), 0.05);
    // Close button: grey bevel with a black cross.
    EXPECT_TRUE(isNear(out.at(386 + 10, 9 + 10), {0, 0, 0, 255}, 1));
    // The canvas outside the window stays transparent (here it has none), the window is opaque.
    EXPECT_EQ(share(out, kWhole, [](const Rgba& c, int, int) { return c[3] == 255; }), 1.0);
}

TEST_F(WindowsTest, ButtonsFollowTheNonEmptyCaptionsAndOnlyTheFirstHasTheFocusFrame) {
    auto windows = make<WindowsShader>(159, R"({"Button Text": {"stringValue": ""}})");
    windows->typedSettings->buttonText->stringValue.clear();
    const Pixels none = draw(*windows);
    EXPECT_EQ(shareOf(none, {14, 248, 398, 282}, 192, 193), 1.0);  // only the dialog's grey
    windows->typedSettings->buttonText->stringValue = "Yes";
    windows->typedSettings->buttonText2->stringValue = "No";
    windows->typedSettings->buttonText3->stringValue = "Cancel";
    const Pixels three = draw(*windows);
    for (int x : {101, 202, 303}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(isNear(three.at(x + 10, 265), {192, 192, 192, 255}, 1));
        EXPECT_TRUE(isNear(three.at(x, 250), {255, 255, 255, 255}, 1));  // raised: light top-left
        EXPECT_GT(shareOf(three, {x + 20, 256, x + 75, 274}, 0, 60), 0.03);
    }
    EXPECT_TRUE(isNear(three.at(105, 254), {0, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(three.at(206, 254), {192, 192, 192, 255}, 1));
    EXPECT_TRUE(isNear(three.at(307, 254), {192, 192, 192, 255}, 1));
}

TEST_F(WindowsTest, FloatingPlacesTheWindowScaleSizesItEitherWay) {
    auto windows = make<WindowsShader>(159, R"({"Scale": 0.5, "X Position": 0.1, "Y Position": 0.9})");
    // Centred: the 212 x 196 window at (100, 50).
    const Pixels centred = draw(*windows);
    EXPECT_TRUE(isNear(centred.at(105, 56), {0, 0, 128, 255}, 3)) << describe(centred.at(105, 56));
    EXPECT_TRUE(isTransparent(centred.at(99, 100)));
    EXPECT_TRUE(isNear(centred.at(206, 136), {200, 60, 20, 255}, 1));
    windows->typedSettings->floating->setBoolValue(true);
    // Floating: centred on (41.2, 266.4), so at (-65, 168).
    const Pixels floating = draw(*windows);
    EXPECT_TRUE(isNear(floating.at(0, 175), {0, 0, 128, 255}, 40)) << describe(floating.at(0, 175));
    EXPECT_TRUE(isTransparent(floating.at(206, 136)));
}

// Without the "windows" font the dialog is drawn whole but without any text or push button.
TEST_F(WindowsTest, WithoutItsFontTheDialogHasNoText) {
    useTemporaryData();
    FontLibrary::instance().loadEditorFonts();
    std::shared_ptr<WindowsShader> windows;
    const std::string log = captureStdout([&] { windows = make<WindowsShader>(159); });
    EXPECT_NE(log.find("\"windows\" is missing"), std::string::npos) << log;
    ASSERT_TRUE(windows);
    EXPECT_FALSE(windows->titleFont.isLoaded());
    const Pixels out = draw(*windows);
    EXPECT_EQ(shareOf(out, {28, 8, 200, 30}, 240, 256), 0.0);
    EXPECT_EQ(shareOf(out, {14, 248, 398, 282}, 192, 193), 1.0);
    EXPECT_TRUE(isNear(out.at(206, 136), {200, 60, 20, 255}, 1));
    ofSetDataPathRoot(dataDir());
    FontLibrary::instance().loadEditorFonts();
}

// A title or caption that differs from its default is saved, an emptied one included, and comes
// back on load; the defaults come back where nothing was changed.
TEST_F(WindowsTest, SavesEveryTextThatDiffersFromItsDefaultEvenWhenEmpty) {
    auto windows = make<WindowsShader>(159);
    const WindowsSettings& s = *windows->typedSettings;
    EXPECT_EQ(s.windowTitle->stringValue, "About Halcyra");
    EXPECT_EQ(s.buttonText->stringValue, "OK");
    s.windowTitle->stringValue.clear();
    s.buttonText->stringValue.clear();
    s.buttonText3->stringValue = "Retry";
    const nlohmann::json saved = windows->settings()->serialize();
    auto loaded = make<WindowsShader>(159, saved["param"].dump());
    const WindowsSettings& l = *loaded->typedSettings;
    EXPECT_EQ(l.windowTitle->stringValue, "");
    EXPECT_EQ(l.buttonText->stringValue, "");
    EXPECT_EQ(l.buttonText2->stringValue, "");
    EXPECT_EQ(l.buttonText3->stringValue, "Retry");
    auto fresh = make<WindowsShader>(159, make<WindowsShader>(159)->settings()->serialize()["param"].dump());
    EXPECT_EQ(fresh->typedSettings->windowTitle->stringValue, "About Halcyra");
    EXPECT_EQ(fresh->typedSettings->buttonText->stringValue, "OK");
    EXPECT_EQ(fresh->typedSettings->buttonText2->stringValue, "");
}

// ---- Paint and VHS ------------------------------------------------------------------------------

// The first frame after setup is the input; later frames show the painting, which the new frame
// covers a little more each time; setup starts a new painting.
TEST_F(StatefulFilterTest, PaintAccumulatesFromItsFirstFrameAndRestartsOnSetup) {
    auto paint = make<PaintShader>(55);
    auto red = solidFrame({200, 0, 0, 255}, 32, 32), blue = solidFrame({0, 0, 200, 255}, 32, 32);
    auto canvas = solidFrame({0, 0, 0, 0}, 32, 32);
    paint->shade(red, canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {200, 0, 0, 255}, 0));
    paint->shade(blue, canvas);
    const Rgba second = readPixels(*canvas).centre();
    EXPECT_GT(second[0], 10);
    EXPECT_LT(second[2], 195);
    EXPECT_GT(second[2], 100);
    for (int frame = 0; frame < 40; ++frame) paint->shade(blue, canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {0, 0, 200, 255}, 2)) << describe(readPixels(*canvas).centre());
    paint->setup();
    paint->shade(red, canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {200, 0, 0, 255}, 0));
}

// The scratch buffer keeps the size of the first input; a smaller input later still draws.
TEST_F(StatefulFilterTest, VHSKeepsItsScratchBufferAtTheFirstInputsSize) {
    auto vhs = make<VHSShader>(60, R"({"Amount": 0})");
    ASSERT_TRUE(vhs->tapeProgram.isLoaded());
    render(*vhs, solidFrame({90, 120, 30, 255}, 64, 48));
    ASSERT_TRUE(vhs->scratch->isAllocated());
    const Pixels small = readPixels(*render(*vhs, solidFrame({90, 120, 30, 255}, 32, 24)));
    EXPECT_EQ(vhs->scratch->getWidth(), 64);
    EXPECT_EQ(vhs->scratch->getHeight(), 48);
    EXPECT_TRUE(isNear(small.centre(), {90, 120, 30, 255}, 2)) << describe(small.centre());
}

// Without its tape program VHS logs the path and shows its input.
TEST_F(StatefulFilterTest, VHSWithoutItsTapeProgramShowsItsInput) {
    useTemporaryData();
    copyProgram("VHS");
    std::shared_ptr<VHSShader> vhs;
    const std::string log = captureStdout([&] { vhs = make<VHSShader>(60); });
    EXPECT_NE(log.find("Could not load shader program shaders/VHS2"), std::string::npos) << log;
    ASSERT_TRUE(vhs);
    EXPECT_TRUE(
        isNear(readPixels(*render(*vhs, solidFrame({90, 120, 30, 255}, 16, 16))).centre(), {90, 120, 30, 255}, 0));
}

// ---- Uniforms and clamps ------------------------------------------------------------------------

class UniformProbeTest : public StatefulFilterTest {
protected:
    Rgba probe(ShaderType type, const std::string& program, const std::string& declarations,
               const std::string& expression, const std::string& param = "{}") {
        write("shaders/" + program + ".vert", testVert);
        write("shaders/" + program + ".frag", probeFrag(declarations, expression));
        auto effect = make<Shader>(type, param);
        return readPixels(*render(*effect, solidFrame({0, 0, 0, 255}, 16, 16))).centre();
    }
};

// Mirror's mode table: "Mirror Type" chooses the two switches and which offsets reach "offset";
// the offset it does not use is hidden.
TEST_F(UniformProbeTest, MirrorSetsItsUniformsAndHidesOffsetsByItsModeTable) {
    useTemporaryData();
    const std::string declarations = "uniform int mirrorXEnabled; uniform int mirrorYEnabled; uniform vec2 offset;";
    const std::string shown = "vec4(float(mirrorXEnabled) * 0.5 + float(mirrorYEnabled) * 0.25, offset, 1.0)";
    struct Mode {
        int type;
        Rgba shown;
        bool xHidden, yHidden;
    };
    const Mode modes[] = {{0, {191, 51, 51, 255}, false, true},
                          {1, {191, 51, 153, 255}, false, false},
                          {2, {128, 51, 0, 255}, false, true},
                          {3, {64, 0, 153, 255}, true, false}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.type);
        write("shaders/mirror.vert", testVert);
        write("shaders/mirror.frag", probeFrag(declarations, shown));
        auto mirror = make<MirrorShader>(
            5, R"({"Offset X": 0.2, "Offset Y": 0.6, "Mirror Type": )" + std::to_string(mode.type) + "}");
        const Rgba got = readPixels(*render(*mirror, solidFrame({0, 0, 0, 255}, 8, 8))).centre();
        EXPECT_TRUE(isNear(got, mode.shown, 1)) << describe(got);
        EXPECT_EQ(mirror->typedSettings->offsetX->hidden, mode.xHidden);
        EXPECT_EQ(mirror->typedSettings->offsetY->hidden, mode.yHidden);
        // A type outside the table sets none of the three: the program keeps what it had.
        mirror->typedSettings->mirrorType->setValue(9);
        EXPECT_TRUE(isNear(readPixels(*render(*mirror, solidFrame({0, 0, 0, 255}, 8, 8))).centre(), mode.shown, 1));
    }
    const auto& options = make<MirrorShader>(5)->typedSettings->mirrorType->options;
    EXPECT_EQ(options, (std::vector<std::string>{"X / Y Locked", "X / Y Separate", "X Only", "Y Only"}));
}

TEST_F(UniformProbeTest, SidesArriveAsFloatsAndSizesAreClamped) {
    useTemporaryData();
    setTime(0.5f);
    const std::string sides = "uniform float sides;";
    EXPECT_TRUE(isNear(probe(9, "kaleidoscope", sides, "vec4(sides / 10.0, 0.0, 0.0, 1.0)"), {102, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(probe(9, "kaleidoscope", sides, "vec4(sides / 10.0, 0.0, 0.0, 1.0)", R"({"Sides": 500})"),
                       {255, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(probe(9, "kaleidoscope", sides, "vec4(sides / 10.0, 0.0, 0.0, 1.0)", R"({"Sides": -4})"),
                       {26, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(probe(166, "CrystalKaleidoscope", sides, "vec4(sides / 20.0, 0.0, 0.0, 1.0)", R"({"Sides": 0})"),
                       {38, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(probe(10, "Tile", "uniform float repeat; uniform float spacing;",
                             "vec4(repeat / 10.0, spacing / 50.0, 0.0, 1.0)", R"({"repeat": 0, "spacing": 900})"),
                       {26, 255, 0, 255}, 1));
    // Mirror, Kaleidoscope and Tile set no "time"; Slider sets no "dimensions".
    const std::string time = "uniform float time;", showTime = "vec4(time, 0.0, 0.0, 1.0)";
    EXPECT_TRUE(isNear(probe(5, "mirror", time, showTime), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(isNear(probe(9, "kaleidoscope", time, showTime), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(isNear(probe(10, "Tile", time, showTime), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(isNear(probe(14, "Slider", time + " uniform vec2 dimensions;", "vec4(time, dimensions, 1.0)"),
                       {128, 0, 0, 255}, 1));
    EXPECT_TRUE(isNear(probe(124, "Background", "uniform vec4 color;", "color",
                             R"({"Color": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 0.8}})"),
                       {51, 102, 153, 204}, 1));
}

// Background shows its colour where the frame is transparent.
TEST_F(StatefulFilterTest, BackgroundFillsTransparentPartsWithItsColour) {
    auto background = make<Shader>(124, R"({"Color": {"r": 0, "g": 1, "b": 0, "a": 1}})");
    EXPECT_TRUE(isNear(readPixels(*render(*background, solidFrame({0, 0, 0, 0}, 8, 8))).centre(), {0, 255, 0, 255}, 0));
}

// ---- Contact sheets -----------------------------------------------------------------------------

// Snowfall and Windows, which the filter table's sheets leave out, on the test image and on Plasma.
// Each tile shows a picture of its own; the sheet is written when HALCYRA_SCREENSHOT_DIR is set.
TEST_F(StatefulFilterTest, ContactSheetsOfSnowfallAndWindows) {
    // Plasma made as the filter table makes it (no settings): with an empty "param" object it drew nothing.
    auto plasma = makeEffect(24, "plasma", nlohmann::json(0));
    setTime(2.0f);
    auto plasmaImage = render(*plasma, solidFrame({0, 0, 0, 255}, kImageWidth, kImageHeight));
    ContactSheet sheet(3, kImageWidth, kImageHeight);
    for (const auto& [name, input] : {std::pair{"test image", testImage}, std::pair{"Plasma", plasmaImage}}) {
        const Pixels inputPixels = readPixels(*input);
        auto add = [&](const std::string& label, const Pixels& tile) {
            EXPECT_TRUE(drawsItsOwnPicture(tile, inputPixels)) << label;
            sheet.add(label, tile);
        };
        ofSeedRandom(3);
        auto snow = make<SnowfallShader>(62, R"({"descentSpeed": 6, "size": 0.25})");
        auto canvas = solidFrame({0, 0, 0, 0}, kImageWidth, kImageHeight);
        for (int frame = 0; frame < 30; ++frame) {
            canvas = solidFrame({0, 0, 0, 0}, kImageWidth, kImageHeight);
            snow->shade(input, canvas);
        }
        add(std::string("Snowfall on ") + name, readPixels(*canvas));
        auto windows = make<WindowsShader>(159);
        add(std::string("Windows on ") + name, readPixels(*render(*windows, input)));
        auto three = make<WindowsShader>(
            159, R"({"Button Text 2": {"stringValue": "Cancel"}, "Scale": 0.8, "Floating": 1, "X Position": 0.6})");
        add(std::string("Windows, two buttons, floating, on ") + name, readPixels(*render(*three, input)));
    }
    if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(sheet.save(std::filesystem::path(folder) / "snowfall-and-windows.png"));
    }
}

}  // namespace
}  // namespace halcyra::test
