/*
 * Checks the fixed list of switchable effects that a node carries, addressed by index. Entries
 * loaded from JSON stay pending, and are written back as they came, until an effect exists for
 * them. The tests without GL cover the lists, the bounds and this round trip, and end without a
 * created effect. The GL test puts ready-made ScaleShaders into chosen slots, so the order of the
 * chain can be read from one pixel.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/graph/OptionalShaders.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

TEST(OptionalShaders, OffersTheFixedSetsByIndex) {
    OptionalShaders forShader(optionalShaderTypesForShader, false);
    OptionalShaders forSource(optionalShaderTypesForSource, true);
    const char* shaderNames[] = {"HSB",    "Background", "Transform", "Rotate",  "Blur",
                                 "Mirror", "Color Mask", "Luma Mask", "Lighten", "Darken"};
    // There is no "Background" for a source, so later entries sit one index lower: "Transform" is
    // 2 for a shader and 1 here.
    const char* sourceNames[] = {"HSB",        "Transform", "Rotate",  "Blur",  "Mirror",
                                 "Color Mask", "Luma Mask", "Lighten", "Darken"};
    ASSERT_EQ(forShader.allowedTypes.size(), 10u);
    ASSERT_EQ(forSource.allowedTypes.size(), 9u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(forShader.nameAt(i), shaderNames[i]);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(forSource.nameAt(i), sourceNames[i]);

    // One below the range, the first index past the ten entries, and one far beyond.
    for (int32_t index : {-1, 10, 1000}) {
        EXPECT_EQ(forShader.nameAt(index), "");
        EXPECT_EQ(forShader.shaderAt(index), nullptr);
        EXPECT_EQ(forShader.ensureShader(index), nullptr);
        EXPECT_FALSE(forShader.isEnabled(index));
        forShader.toggle(index);
    }
    // Null shows that none of the calls above left an entry behind, not even toggle.
    EXPECT_TRUE(forShader.serialize().is_null());
}

TEST(OptionalShaders, ATypeTheFactoryCannotMakeStoresNothing) {
    OptionalShaders set({51}, false);  // a number without an effect class
    std::string log = captureStdout([&] { set.toggle(0); });
    EXPECT_NE(log.find("Unknown shader type 51"), std::string::npos) << log;
    EXPECT_EQ(set.shaderAt(0), nullptr);
    EXPECT_TRUE(set.createdShaders().empty());
    EXPECT_TRUE(set.serialize().is_null());
}

TEST(OptionalShaders, PendingEntriesRoundTripUnchanged) {
    OptionalShaders set(optionalShaderTypesForShader, false);
    // Elements are matched by position. The third one comes back with its own type 99, although
    // the set offers another type at that index.
    const json saved = json::parse(R"([{"enabled": false, "settings": {"param": {"Gain": 0.5}, "osc": {}}, "extra": 1},
                                       "not an object", {"type": 99}])");
    set.load(saved);
    set.load(json::parse(R"({"enabled": true})"));  // not an array: ignored
    EXPECT_TRUE(set.createdShaders().empty());

    const json written = set.serialize();
    // Once anything is pending, all ten positions are written, with a placeholder for those that
    // had no entry.
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(written[0], saved[0]);
    EXPECT_EQ(written[1], json({{"type", 124}, {"enabled", false}}));  // skipped: not an object
    EXPECT_EQ(written[2], saved[2]);
    EXPECT_EQ(written[9], json({{"type", 173}, {"enabled", false}}));

    OptionalShaders source(optionalShaderTypesForSource, true);
    json longer = json::array();
    for (int i = 0; i < 12; ++i) longer.push_back({{"enabled", false}, {"index", i}});
    source.load(longer);  // elements beyond the nine offered types are left alone
    EXPECT_EQ(source.serialize().size(), 9u);
    EXPECT_EQ(source.serialize()[8]["index"], 8);
}

// GoogleTest wants one fixture class per suite, so the GL test cannot share a suite name with the
// plain tests above.
class OptionalShadersGl : public GraphGlTest {};

TEST_F(OptionalShadersGl, EnabledEffectsRunInIndexOrderOverTheFrame) {
    auto owner = makeScaleShader("owner");
    OptionalShaders& set = owner->optionalShaders;
    auto brighten = makeScaleShader("brighten", nullptr, 1);  // index 0
    brighten->scaleSettings->offset->setValue(0.25f);
    auto halve = makeScaleShader("halve", nullptr, 101);  // index 4
    halve->scaleSettings->gain->setValue(0.5f);
    auto idle = makeScaleShader("idle", nullptr, 173);  // index 9, off
    // With gain 0 it would turn the frame black, so running it by mistake could not go unnoticed.
    idle->scaleSettings->gain->setValue(0.0f);
    for (auto& effect : {brighten, halve, idle}) effect->isOptional = true;
    {
        // The map is filled under the set's mutex, and the block releases it before the set's own
        // methods are called.
        std::lock_guard<std::mutex> lock(set.mutex);
        set.shaders[0] = brighten;
        set.shaders[4] = halve;
        set.shaders[9] = idle;
    }
    set.toggle(0);
    // The null elements change nothing: index 0 stays on from the toggle, and only index 4 is
    // switched on here.
    set.load(json::parse(R"([null, null, null, null, {"enabled": true, "settings": {"param": {}, "osc": {}}}])"));
    EXPECT_TRUE(set.isEnabled(0));
    EXPECT_TRUE(set.isEnabled(4));
    EXPECT_FALSE(set.isEnabled(9));

    auto frame = solidFrame({200, 200, 200, 255});
    // The result lands in the frame itself. The second argument is a scratch buffer that the first
    // call creates.
    set.apply(frame, owner->optionalShaderFbo);
    // min(200 + 64, 255) halved, not 200 / 2 + 64: index 0 ran first.
    auto pixel = centre(*frame);
    // 200/255 + 0.25 is cut to 1.0, and half of that is 127.5. The other order would give about
    // 164.
    EXPECT_NEAR(pixel[0], 128, 2);
    EXPECT_EQ(pixel[3], 255);

    ASSERT_TRUE(owner->optionalShaderFbo);
    // The same GL id after a second pass means the buffer was not made anew, while a frame of
    // another size has to resize it.
    const GLuint scratchId = owner->optionalShaderFbo->getId();
    set.apply(frame, owner->optionalShaderFbo);
    EXPECT_EQ(owner->optionalShaderFbo->getId(), scratchId);  // kept from frame to frame
    auto bigger = solidFrame({0, 0, 0, 255}, 16, 4);
    set.apply(bigger, owner->optionalShaderFbo);
    EXPECT_EQ(owner->optionalShaderFbo->getWidth(), 16);
    EXPECT_EQ(owner->optionalShaderFbo->getHeight(), 4);

    // Created effects are written with their settings; the rest as placeholders.
    const json written = set.serialize();
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(written[0]["type"], 1);
    EXPECT_EQ(written[0]["enabled"], true);
    EXPECT_FLOAT_EQ(written[0]["settings"]["param"]["Offset"]["value"].get<float>(), 0.25f);
    EXPECT_EQ(written[9]["enabled"], false);
    EXPECT_TRUE(written[9].contains("settings"));
    EXPECT_EQ(written[1], json({{"type", 124}, {"enabled", false}}));

    // A node's JSON reaches its set; an optional effect ignores one.
    owner->loadOptionalShaders(json{{"optionalShaders", json::array({{{"enabled", false}}})}});
    EXPECT_FALSE(set.isEnabled(0));
    brighten->loadOptionalShaders(json{{"optionalShaders", json::array({{{"enabled", true}}})}});
    EXPECT_TRUE(brighten->optionalShaders.serialize().is_null());

    owner->releaseFrameBuffers();
    // The pointer stays set and only its storage is released.
    EXPECT_FALSE(owner->optionalShaderFbo->isAllocated());
}

}  // namespace
}  // namespace halcyra::test
