/*
 * Drives a ShaderSource through its life on a real GL context: built from a generator index, set
 * up, asked for a frame with saveFrame and read back through frame(). The fixture puts the shared
 * output resolution at 320 by 180 first, so sizes and pixels can be asserted. One test follows a
 * source through animation, resizing, saving and teardown, and another passes its frame on to a
 * filter. The rest use indices that yield no generator and compare the counts of live objects
 * around a source's lifetime.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/effects/filters/HSBShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Settings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSourceSettings.h"
#include "tests/effects/generators/EffectTestSupport.h"

namespace halcyra::test {
namespace {

class ShaderSourceTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        // The resolution lives in a shared service and the first test shrinks it to 64 by 32, so
        // it is set again before each test. Without a valid context the service is left alone.
        if (gl.isValid()) LayoutStateService::getService()->setResolution(320.0f, 180.0f);
    }
};

TEST_F(ShaderSourceTest, AGalaxySourceRendersMovingFramesAtTheOutputResolution) {
    auto source = std::make_shared<ShaderSource>("source-id", 21);
    EXPECT_EQ(source->name(), "Galaxy");
    ASSERT_TRUE(source->shader);
    EXPECT_EQ(source->settings(), source->shader->settings());
    EXPECT_EQ(source->settings()->name, "Galaxy");
    // The source keeps settings of its own beside the generator's; settings() hands out the
    // generator's.
    EXPECT_NE(std::static_pointer_cast<Settings>(source->sourceSettings()), source->settings());

    source->setup();
    setTime(2.0f);
    source->saveFrame();
    const Pixels first = readPixels(*source->frame());
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 180);
    EXPECT_FALSE(first.isConstant());
    // Nothing but the time changes between the two reads, so different pixels mean the picture is
    // animated.
    setTime(9.0f);
    source->saveFrame();
    EXPECT_NE(readPixels(*source->frame()).rgba, first.rgba);

    LayoutStateService::getService()->setResolution(64.0f, 32.0f);
    source->saveFrame();  // notices the new size and sets itself up again
    EXPECT_EQ(source->frame()->getWidth(), 64);
    EXPECT_EQ(source->canvas->getHeight(), 32);
    EXPECT_FALSE(readPixels(*source->frame()).isConstant());

    const nlohmann::json saved = source->serialize();
    EXPECT_EQ(saved["videoSourceType"], 4);
    EXPECT_EQ(saved["shaderSourceType"], 21);
    EXPECT_EQ(saved["id"], "source-id");
    EXPECT_TRUE(saved["x"].is_number_float());
    EXPECT_TRUE(saved["shader"]["param"].contains("Color Scale"));
    EXPECT_FALSE(saved.contains("sourceName"));

    source->teardown();
    EXPECT_FALSE(source->frame()->isAllocated());
    EXPECT_FALSE(source->canvas->isAllocated());
    source->saveFrame();  // a torn-down source still rendered allocates again
    EXPECT_TRUE(source->frame()->isAllocated());
}

TEST_F(ShaderSourceTest, GalaxyThroughHsbWithoutSaturationIsGrey) {
    auto source = std::make_shared<ShaderSource>("source-id", 21);
    source->setup();
    source->saveFrame();
    auto hsb = makeEffect(1, "hsb-id", nlohmann::json::parse(R"({"param": {"Saturation": {"value": 0}}, "osc": {}})"));
    ASSERT_TRUE(hsb);
    const Pixels pixels = readPixels(*render(*hsb, source->frame()));
    // A flat black frame would also pass the grey check below, so the picture must first be shown
    // to vary.
    ASSERT_FALSE(pixels.isConstant());
    // Four bytes make a pixel. Green and blue may each differ from red by one step, which leaves
    // room for rounding.
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        ASSERT_LE(std::abs(pixels.rgba[i] - pixels.rgba[i + 1]), 1) << i;
        ASSERT_LE(std::abs(pixels.rgba[i] - pixels.rgba[i + 2]), 1) << i;
    }
}

// A damaged workspace may name any index: such a source holds no generator and draws nothing.
TEST_F(ShaderSourceTest, IndicesWithoutAGeneratorGiveAnEmptyTransparentSource) {
    // 27 and 76 are gaps in the index table, -1 and 105 lie just outside it, and 45 has a name but
    // still gives no shader.
    for (ShaderSourceType index : {27, 45, 76, -1, 105}) {
        auto source = std::make_shared<ShaderSource>("id", index);
        EXPECT_FALSE(source->shader) << index;
        EXPECT_FALSE(source->settings()) << index;
        EXPECT_EQ(source->name(), shaderSourceTypeName(index));
        source->setup();
        source->saveFrame();
        const Pixels pixels = readPixels(*source->frame());
        EXPECT_TRUE(pixels.isConstant()) << index;
        EXPECT_TRUE(isNear(pixels.centre(), {0, 0, 0, 0}, 0)) << index;
        EXPECT_FALSE(source->serialize().contains("shader")) << index;
        source->drawSettings();
        source->teardown();
    }
}

TEST_F(ShaderSourceTest, TheRegistryCountsTheSourceAndItsGenerator) {
    // Objects that are alive before the test would spoil absolute counts, so differences from this
    // baseline are compared.
    const auto baseline = liveCounts();
    auto count = [&](const std::map<std::string, int>& counts, const char* name) {
        // A name missing from the map counts as zero.
        return counts.count(name) ? counts.at(name) : 0;
    };
    auto source = std::make_shared<ShaderSource>("id", 21);
    const auto counts = liveCounts();
    EXPECT_EQ(count(counts, "ShaderSource") - count(baseline, "ShaderSource"), 1);
    EXPECT_EQ(count(counts, "Shader") - count(baseline, "Shader"), 1);
    source.reset();
    EXPECT_EQ(count(liveCounts(), "ShaderSource"), count(baseline, "ShaderSource"));
    EXPECT_EQ(count(liveCounts(), "Shader"), count(baseline, "Shader"));
}

}  // namespace
}  // namespace halcyra::test
