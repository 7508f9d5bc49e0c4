/*
 * Checks a group of colour filters twice over: first their settings objects alone, then the pixels
 * they draw. The settings tests build objects straight from JSON and compare their parameters,
 * oscillators and saved form. The drawing tests go through a fixture that creates an effect by its
 * numeric type, renders a solid frame through it and reads the result back. Two of them switch to
 * a temporary data folder first, so that the shader program an effect finds is a probe, or
 * missing, at the moment the effect is created.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/effects/filters/DarkenShader.h"
#include "engine/effects/filters/DitherShader.h"
#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/filters/GameboyShader.h"
#include "engine/effects/filters/HSBShader.h"
#include "engine/effects/filters/HalfToneShader.h"
#include "engine/effects/filters/LightenShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "tests/effects/filters/FilterTestSupport.h"

namespace halcyra::test {
namespace {

constexpr ParameterType F = ParameterType_Float;

TEST(FilterSettings, NewFiltersHaveTheirParameterTables) {
    // A bare number holds neither "param" nor "osc", so the settings built from it show their
    // defaults. The fixture's make() parses "0" to the same effect.
    const nlohmann::json none(0);
    // Each row gives label, type, value, minimum, maximum and whether an oscillator targets the
    // parameter. Order counts: expectRows compares by index.
    expectRows(HSBSettings("a", none, "HSB"), "HSB",
               {{"Hue", F, 0, 0, 1, true},
                {"Saturation", F, 1, 0, 2, true},
                {"Brightness", F, 1, 0, 2, true},
                {"Amount", F, 1, 0, 1, true}});
    expectRows(DarkenSettings("b", none), "Darken", {{"Amount", F, 0, 0, 1, true}});
    expectRows(LightenSettings("c", none), "Lighten", {{"Amount", F, 0, 0, 1, true}});
    expectRows(DitherSettings("d", none, "Dither"), "Dither", {{"shape", F, 0, 0, 1, true}});
    expectRows(HalfToneSettings("e", none, "Half Tone"), "Half Tone",
               {{"Speed", F, 0, 0, 10, true},
                {"Radius", F, 0, 0, 10, true},
                {"Dot Size", F, 1.48f, 0.5f, 3, true},
                {"Contrast", F, 0.888f, 0.3f, 1, true},
                {"Softness", F, 0.288f, 0.05f, 0.5f, true}});
    GameboySettings gameboy("f", none, "Gameboy");
    // Three rows have no oscillator, so the four that exist must target Levels, Dither Amount,
    // Pixel Grid and Scale in that order. A row holds one float, so the tint's four channels are
    // compared separately below.
    expectRows(gameboy, "Gameboy",
               {{"Tint Color", ParameterType_Color, 0, 0, 1, false},
                {"Levels", ParameterType_Int, 4, 2, 8, true},
                {"Dither Amount", F, 1, 0, 1, true},
                {"Pixel Grid", F, 0, 0, 1, true},
                {"Color", ParameterType_Bool, 1, 0, 1, false},
                {"Scale", F, 1, 0, 5, true},
                {"Texture", F, 0, 0, 1000, false}});
    EXPECT_EQ(*gameboy.tintColor->color, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(gameboy.texture->value, 0.0f);
    EXPECT_FLOAT_EQ(gameboy.scale->value, 1.0f);
    EXPECT_TRUE(gameboy.color->boolValue);
}

TEST(FilterSettings, LoadingOneParameterKeepsTheOthersDefaults) {
    HSBSettings hsb("a", nlohmann::json::parse(R"({"param": {"Hue": {"value": 0.3}}, "osc": {}})"), "HSB");
    EXPECT_FLOAT_EQ(hsb.hue->value, 0.3f);
    EXPECT_FLOAT_EQ(hsb.saturation->value, 1.0f);
    EXPECT_FLOAT_EQ(hsb.brightness->value, 1.0f);
    EXPECT_FLOAT_EQ(hsb.amount->value, 1.0f);
    // Gameboy's handheld look: colour, scale (with its oscillator) and texture come back too.
    GameboySettings gameboy(
        "b",
        nlohmann::json::parse(
            R"({"param": {"Scale": 3, "Levels": 6, "Color": {"value": 0}, "Texture": {"value": 2}}, "osc": {"Scale": {}}})"),
        "Gameboy");
    // The JSON above mixes bare numbers with {"value": ...} objects; both forms must load.
    EXPECT_FLOAT_EQ(gameboy.scale->value, 3.0f);
    EXPECT_EQ(gameboy.levels->intValue, 6);
    EXPECT_FALSE(gameboy.color->boolValue);
    EXPECT_FLOAT_EQ(gameboy.texture->value, 2.0f);
    // An empty object under "osc" is enough to switch the oscillator on.
    EXPECT_TRUE(gameboy.scaleOscillator->enabled->boolValue);
    const nlohmann::json saved = gameboy.serialize();
    for (const char* name : {"Color", "Scale", "Texture"}) EXPECT_TRUE(saved["param"].contains(name)) << name;
    EXPECT_TRUE(saved["osc"].contains("Scale"));
}

TEST(EffectOptionLists, ListsHoldTheirNamesInOrder) {
    // The size is asserted, not just expected, because the lines below index up to 13, the last
    // valid place in a list of 14.
    ASSERT_EQ(BlendModeNames.size(), 14u);
    EXPECT_EQ(BlendModeNames[4], "Lighten");
    EXPECT_EQ(BlendModeNames[13], "Linear Burn");
    EXPECT_EQ(MaskLumaMetricNames.size(), 5u);
    EXPECT_EQ(MaskColorKeyMetricNames.front(), "YUV Chroma");
    EXPECT_EQ(MaskMatchMetricNames, MatchBlendMetricNames);
    EXPECT_EQ(MaskFillSourceNames.back(), "Transparent");
}

class FilterGlTest : public EffectGlTest {
protected:
    // `json` is the whole settings document, not just its "param" part. A failed check is recorded
    // but does not stop the test, and the effect is returned even then.
    std::shared_ptr<Shader> make(ShaderType type, const std::string& json = "0") {
        auto effect = makeEffect(type, "id", nlohmann::json::parse(json));
        EXPECT_TRUE(effect && effect->program->isLoaded()) << type;
        return effect;
    }
    Rgba centreOf(Shader& effect, Rgba input) { return readPixels(*render(effect, solidFrame(input))).centre(); }
};

TEST_F(FilterGlTest, EachClassReportsItsOwnTypeAndName) {
    for (ShaderType type : {1, 21, 38, 54, 172, 173}) {
        auto effect = make(type);
        // Stops here on a null effect, as the checks below dereference it.
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), type);
        EXPECT_EQ(effect->name(), shaderTypeName(type));
        EXPECT_EQ(effect->inputCount(), 1);
    }
}

TEST_F(FilterGlTest, HsbTurnsHueScalesSaturationAndBrightness) {
    struct Case {
        const char* settings;
        Rgba input;
        Rgba expected;
    };
    // Hue is a fraction of a full turn, so 0.5 takes red to the opposite colour. Saturation 0
    // leaves the largest channel in all three: 200, 100, 50 becomes 200 throughout. Amount blends
    // input and result: halfway between red (255, 0, 0) and cyan (0, 255, 255) is 127.5 in each
    // channel, expected as 128.
    const std::vector<Case> cases = {
        {R"({"Hue": {"value": 0.5}})", {255, 0, 0, 255}, {0, 255, 255, 255}},            // red turns cyan
        {R"({"Hue": {"value": 0.3333}})", {255, 0, 0, 255}, {0, 255, 0, 255}},           // a third: green
        {R"({"Saturation": {"value": 0}})", {200, 100, 50, 255}, {200, 200, 200, 255}},  // grey at the value
        {R"({"Brightness": {"value": 0.5}})", {200, 100, 50, 128}, {100, 50, 25, 128}},  // alpha kept
        {R"({"Hue": {"value": 0.5}, "Amount": {"value": 0}})", {255, 0, 0, 255}, {255, 0, 0, 255}},
        {R"({"Hue": {"value": 0.5}, "Amount": {"value": 0.5}})", {255, 0, 0, 255}, {128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        // The cases hold only the "param" object; this wraps it into a full settings document.
        auto hsb = make(1, std::string(R"({"osc": {}, "param": )") + c.settings + "}");
        const Rgba got = centreOf(*hsb, c.input);
        EXPECT_TRUE(isNear(got, c.expected)) << c.settings << " gave " << describe(got);
    }
}

TEST_F(FilterGlTest, DarkenAndLightenMoveTowardBlackAndWhite) {
    const Rgba input{200, 100, 40, 255};
    EXPECT_TRUE(isNear(centreOf(*make(173), input), input));  // "Amount" starts at 0
    EXPECT_TRUE(isNear(centreOf(*make(172), input), input));
    EXPECT_TRUE(isNear(centreOf(*make(173, R"({"param": {"Amount": 1}, "osc": {}})"), input), {0, 0, 0, 255}));
    EXPECT_TRUE(isNear(centreOf(*make(172, R"({"param": {"Amount": 1}, "osc": {}})"), input), {255, 255, 255, 255}));
    // Halfway to black halves each colour channel, 200 to 100, 100 to 50 and 40 to 20, while alpha
    // stays 255.
    EXPECT_TRUE(isNear(centreOf(*make(173, R"({"param": {"Amount": 0.5}, "osc": {}})"), input), {100, 50, 20, 255}));
}

// Dithering and half-toning keep the average tone with pure on and off pixels.
TEST_F(FilterGlTest, DitherAndHalfToneRenderGreyWithBlackAndWhiteDots) {
    for (ShaderType type : {21, 38}) {
        for (const char* settings : {R"({"param": {}, "osc": {}})", R"({"param": {"shape": 1}, "osc": {}})"}) {
            auto effect = make(type, settings);
            const Pixels pixels = readPixels(*render(*effect, solidFrame({128, 128, 128, 255}, 64, 64)));
            int dark = 0;
            int light = 0;
            // Four bytes make a pixel, and the red byte stands for the whole of it.
            for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
                if (pixels.rgba[i] < 40) ++dark;
                if (pixels.rgba[i] > 215) ++light;
            }
            const int total = pixels.width * pixels.height;
            // Of 64 x 64 = 4096 pixels, more than 819 must be dark and more than 819 light, with
            // over 2048 in the two groups together. A filter that passed the grey through would
            // score zero, since 128 lies between both limits.
            EXPECT_GT(dark, total / 5) << type << settings;
            EXPECT_GT(light, total / 5) << type << settings;
            EXPECT_GT(dark + light, total / 2) << type << settings;  // mostly pure, some soft edges
        }
        // White has no tone to break up, so it must come out without dark dots, within 8 per
        // channel.
        EXPECT_TRUE(isNear(centreOf(*make(type), {255, 255, 255, 255}), {255, 255, 255, 255}, 8)) << type;
    }
}

TEST_F(FilterGlTest, GameboyLevelsNeverDropBelowTwo) {
    // The probe has to be written before make(), which expects a loaded program. It paints the
    // uniforms as a colour, so the pixel read back shows what the filter sent.
    useTemporaryData();
    write("shaders/Gameboy.vert", testVert);
    write("shaders/Gameboy.frag", probeFrag("uniform int levels; uniform int mode; uniform vec4 tintColor;",
                                            "vec4(float(levels) / 10.0, float(mode), tintColor.g, tintColor.a)"));
    auto gameboy = make(54);
    // The reference points into the effect, so `gameboy` must stay alive while it is used. Changes
    // made through it reach the next render.
    auto& settings = *std::static_pointer_cast<GameboyShader>(gameboy)->typedSettings;
    EXPECT_EQ(settings.texture->options, std::vector<std::string>{"No Texture"});
    EXPECT_TRUE(isNear(centreOf(*gameboy, {0, 0, 0, 255}), {102, 255, 255, 255}));  // 4 levels, colour mode
    // 0 is under the minimum of 2, yet the probe must still receive 2: 2 / 10 of 255 is 51. The
    // tint's green of 0.5 arrives as 128.
    settings.levels->setValue(0.0f);
    settings.tintColor->setColor(1.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_TRUE(isNear(centreOf(*gameboy, {0, 0, 0, 255}), {51, 255, 128, 255}));
}

TEST_F(FilterGlTest, WithoutItsProgramAFilterShowsItsInputUntilASetupAfterTheRepair) {
    useTemporaryData();
    std::shared_ptr<Shader> hsb;
    // Calls makeEffect directly because make() would fail the test on an unloaded program. The
    // capture surrounds creation, which is when the load error is printed.
    const std::string log = captureStdout(
        [&] { hsb = makeEffect(1, "id", nlohmann::json::parse(R"({"param": {"Hue": 0.5}, "osc": {}})")); });
    EXPECT_NE(log.find("Could not load shader program shaders/hsb"), std::string::npos) << log;
    ASSERT_TRUE(hsb);
    EXPECT_FALSE(hsb->program->isLoaded());
    EXPECT_TRUE(isNear(centreOf(*hsb, {255, 0, 0, 255}), {255, 0, 0, 255}));  // the input, unchanged

    copyProgram("hsb");
    // Setup loads the program again on the same effect, and the Hue of 0.5 given at creation still
    // applies, so red now turns cyan.
    hsb->setup();
    ASSERT_TRUE(hsb->program->isLoaded());
    EXPECT_TRUE(isNear(centreOf(*hsb, {255, 0, 0, 255}), {0, 255, 255, 255}));
}

}  // namespace
}  // namespace halcyra::test
