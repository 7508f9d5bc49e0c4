// The mixers, keyers, transform and motion effects in one GL context: their parameter tables,
// Blend's fourteen modes against their formulas on two flat colours, the two-input and
// multi-input mixes, the moving effects, empty slots, and a contact sheet of them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/effects/mixers/BlendShader.h"
#include "engine/effects/mixers/MotionShaders.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/effects/mixers/TwoInputShaders.h"
#include "engine/core/LayoutStateService.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "tests/effects/filters/FilterContactSheet.h"
#include "tests/effects/filters/FilterTestSupport.h"
#include "tests/effects/mixers/MixerTestSupport.h"

namespace halcyra::test {
namespace {

// Single letters keep the tables below readable. A row gives a parameter's label, type, default
// value, minimum, maximum and a closing flag. The Transform branch of the first test compares all
// but the flag.
constexpr ParameterType F = ParameterType_Float;
constexpr ParameterType I = ParameterType_Int;
constexpr ParameterType B = ParameterType_Bool;
constexpr ParameterType C = ParameterType_Color;
// Stage's "Rotation" runs one full turn either way in radians, while PieSplit and Rotate take
// their angles from -360 to 360.
constexpr float kTwoPi = 6.2831855f;

// What a freshly made effect must report. The first test walks the cases in order, so an effect
// missing from the table gets neither the default check nor the save and load check.
struct SettingsCase {
    ShaderType type;
    const char* settingsName;
    // In the order of the settings' own parameter list: the Transform branch compares by index, so
    // two swapped rows fail even when both parameters exist.
    std::vector<Row> rows;
    int inputCount;  // with nothing connected
    // False is met both by an effect without a program object and by one whose program isn't
    // loaded.
    bool hasProgram;
};

// Eleven rows: the mode, the swap, the main strength and eight layer strengths. The default mode 4
// is the lighten formula (the larger value) of blendChannel below, and 0 to 13 covers its fourteen
// cases.
std::vector<Row> blendRows() {
    std::vector<Row> rows = {{"Mode", I, 4, 0, 13, false},
                             {"Swap Inputs", B, 0, 0, 1, false},
                             {"Main Input Strength", F, 1, 0, 1, true}};
    // Labels count the main input as the first, so the first connected layer answers to "Input 2
    // Strength". That is layers[0] in the typed settings.
    static const char* labels[] = {"Input 2 Strength", "Input 3 Strength", "Input 4 Strength", "Input 5 Strength",
                                   "Input 6 Strength", "Input 7 Strength", "Input 8 Strength", "Input 9 Strength"};
    for (const char* label : labels) rows.push_back({label, F, 1, 0, 1, true});
    return rows;
}

// All ten weights start at 0. The even shares which the MultiMix tests expect appear only once the
// effect has been rendered with connected inputs.
std::vector<Row> multiMixRows() {
    static const char* labels[] = {"Mix 1", "Mix 2", "Mix 3", "Mix 4", "Mix 5",
                                   "Mix 6", "Mix 7", "Mix 8", "Mix 9", "Mix 10"};
    std::vector<Row> rows;
    for (const char* label : labels) rows.push_back({label, F, 0, 0, 1, false});
    return rows;
}

// The list is a function-local static, built on the first call and handed out by reference, so the
// helper functions above run once and later calls cost nothing.
const std::vector<SettingsCase>& settingsCases() {
    static const std::vector<SettingsCase> cases = {
        {80, "Blend", blendRows(), 1, true},
        {11, "Mix", {{"Mix Amount", F, 0.5f, 0, 1, true}}, 2, true},
        {77, "Overlay", {{"Flip", B, 0, 0, 1, false}, {"Alpha", F, 1, 0, 1, true}}, 2, false},
        {156,
         "Stage",
         {{"X", F, 0.5f, 0, 1, true},
          {"Y", F, 0.5f, 0, 1, true},
          {"Scale", F, 1, 0, 5, true},
          {"Rotation", F, 0, -kTwoPi, kTwoPi, true},
          {"Alpha", F, 1, 0, 1, true}},
         2,
         false},
        {151,
         "CircleMix",
         {{"radius", F, 0.5f, 0, 1, true}, {"warp", F, 1, 0, 2, true}, {"feather", F, 0.1f, 0, 1, true}},
         2,
         true},
        {53,
         "Static Frame",
         {{"Position", F, 0.5f, 0, 1, true}, {"Line Width", F, 10, 0, 50, true}, {"Angle", F, 0, 0, 3.1415927f, true}},
         2,
         true},
        {74, "MultiMix", multiMixRows(), 2, true},
        {78, "PieSplit", {{"Rotation", F, 0, -360, 360, true}, {"Auto-Rotate", F, 0, -2, 2, true}}, 2, true},
        {6,  // its seven oscillators run Min X, Max X, Min Y, Max Y, X, Y, Scale: checked apart
         "Transform",
         {{"Min X", F, 0, 0, 1, true},
          {"Max X", F, 1, 0, 1, true},
          {"Min Y", F, 0, 0, 1, true},
          {"Max Y", F, 1, 0, 1, true},
          {"Scale", F, 1, 0, 5, false},
          {"Scale From Center", B, 0, 0, 1, false},
          {"X", F, 0, -1, 1, false},
          {"Y", F, 0, -1, 1, false},
          {"Mode", I, 0, 0, 3, false},
          {"Center", B, 0, 0, 1, false},
          {"Vertical Flip", B, 0, 0, 1, false},
          {"Horizontal Flip", B, 0, 0, 1, false},
          {"Background Enabled", B, 0, 0, 1, false},
          {"Background Color", C, 0, 0, 1, false}},
         1,
         false},
        {75,
         "Rotate",
         {{"Rotate", F, 0, -360, 360, true},
          {"Scale", F, 1, 0, 5, true},
          {"Auto-Rotate", B, 0, 0, 2, true},
          {"Center", B, 0, 0, 1, false}},
         1,
         true},
        {58, "Bounce", {{"Speed", F, 1, 0, 10, true}, {"Scale", F, 0.1f, 0, 1, true}}, 1, false},
        {59,
         "Circle Path",
         {{"Radius", F, 0.4f, 0.1f, 1, true}, {"Scale", F, 1, 0.1f, 10, true}, {"Speed", F, 0.05f, 0.01f, 0.2f, true}},
         1,
         false},
        {92, "On Off", {{"Enabled", B, 0, 0, 1, false}}, 1, false},
        {40, "Masker", {{"Blend", F, 1, 0, 1, true}, {"Swap", B, 0, 0, 1, false}}, 2, true},
        {63, "Texture Masker", {{"texture", F, 0, 0, 1000, false}, {"blend", F, 1, 0, 1, true}}, 1, true},
        {41,
         "LumaMaskMaker",
         {{"Upper", F, 1, 0, 1, true},
          {"Lower", F, 0.5f, 0, 1, true},
          {"Invert", B, 0, 0, 1, false},
          {"Draw Input", B, 1, 0, 1, false}},
         1,
         true},
        {45,
         "Color Mask",
         {{"Tolerance", F, 0.1f, 0, 1, true},
          {"Color", C, 0, 0, 1, false},
          {"Invert", B, 0, 0, 1, false},
          {"Draw Miss", B, 0, 0, 1, false},
          {"Draw Match", B, 1, 0, 1, false}},
         1,
         true},
        {181,
         "Match Blend",
         {{"Metric", I, 0, 0, 3, false},
          {"Threshold", F, 0.25f, 0, 1, true},
          {"Smoothness", F, 0.5f, 0, 1, true},
          {"Strength", F, 1, 0, 1, true},
          {"Invert", B, 0, 0, 1, false},
          {"Swap", B, 0, 0, 1, false},
          {"Show Mask", B, 0, 0, 1, false}},
         2,
         true},
        {182,
         "Mask",
         {{"Source Mode", I, 0, 0, 2, false},
          {"Output Mode", I, 0, 0, 1, false},
          {"Metric", I, 0, 0, 4, false},
          {"Upper", F, 1, 0, 1, true},
          {"Lower", F, 0.5f, 0, 1, true},
          {"Color", C, 0, 0, 1, false},
          {"Tolerance", F, 0.1f, 0, 1, true},
          {"Threshold", F, 0.25f, 0, 1, true},
          {"Softness", F, 0, 0, 1, true},
          {"Strength", F, 1, 0, 1, true},
          {"Invert", B, 0, 0, 1, false},
          {"Swap", B, 0, 0, 1, false},
          {"Show Mask", B, 0, 0, 1, false},
          {"Matched Source", I, 0, 0, 2, false},
          {"Unmatched Source", I, 2, 0, 2, false}},
         2,
         true},
        {7,
         "Feedback",
         {{"Allow Auxillary", B, 0, 0, 1, false},
          {"Main Alpha", F, 1, 0, 1, true},
          {"Feedback Mix", F, 0.6f, 0, 1, true},
          {"Feedback Alpha", F, 0.5f, 0, 1, true},
          {"Key Value", F, 0.5f, 0, 1, true},
          {"Key Threshold", F, 0.5f, 0, 1, true},
          {"Delay Amount", F, 20, 0, 28, true},
          {"Luma Key Enabled", B, 0, 0, 1, false},
          {"X", F, 0, -1, 1, true},
          {"Y", F, 0, -1, 1, true},
          {"Scale", F, 1, 0, 2, true},
          {"Source", I, 1, 0, 3, false},
          {"Blend Mode", I, 0, 0, 15, false},
          {"Main Takes Priority", B, 0, 0, 1, false},
          {"Rotation", F, 0, -1.5707964f, 1.5707964f, true}},
         1,
         true},
        {76,
         "Switcher",
         {{"Output", F, 0, 0, 100, false},
          {"Length", F, 4, 0, 10, false},
          {"Transition Duration", F, 1, 0, 5, false},
          {"Beat Mode", F, 0, 0, 1, false},
          {"Beats Per Switch", F, 1, 1, 8, false}},
         2,
         true},
        {162,
         "Scrapbook",
         {{"Interval", F, 0.5f, 0.05f, 5, true},
          {"Min Size", F, 0.1f, 0.01f, 1, true},
          {"Max Size", F, 0.5f, 0.01f, 1, true},
          {"Accumulate", B, 0, 0, 1, false}},
         1,
         false},
        {71,
         "ColorSwap",
         {{"Main RGB", I, 0, 0, 2, false}, {"Aux RGB", I, 0, 0, 2, false}, {"Blend", F, 0.5f, 0, 1, true}},
         2,
         true},
        {52,
         "Sliding Frame",
         {{"Speed", F, 0, 0, 500, true},
          {"Line Width", F, 10, 0, 50, true},
          {"Angle", F, 0, 0, 3.1415927f, true},
          {"Position", F, 300, 0, 1920, true}},
         2,
         true},
    };
    return cases;
}

// Blend's formula for one channel (0 to 1), mode by mode.
float blendChannel(int mode, float b, float s) {
    // Here b is the main input's channel and s the layer's. The result is the blend at full
    // strength; the caller clamps it and then applies the strength.
    switch (mode) {
        case 0: return s;
        case 1: return b * s;
        case 2: return 1 - (1 - b) * (1 - s);
        case 3: return std::min(b, s);
        case 4: return std::max(b, s);
        case 5: return std::abs(b - s);
        case 6: return b + s - 2 * b * s;
        // Modes 7 and 8 share both formulas and differ in which side picks the branch: the main
        // input here, the layer in 8. With b = 0.6 and s = 0.4, mode 7 gives 1 - 2 x 0.4 x 0.6 =
        // 0.52 and mode 8 gives 2 x 0.6 x 0.4 = 0.48.
        case 7: return b < 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
        case 8: return s < 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
        // A layer value of 0.5 leaves b unchanged, since the square term drops out. At s = 0 the
        // result is b squared, which is darker, and at s = 1 it is 2b - b squared, which is
        // lighter.
        case 9: return (1 - 2 * s) * b * b + 2 * s * b;
        // The small floor keeps the division finite when the layer is full white: b = 0 then stays
        // 0, and a b of 1/255 or more is cut to 1.
        case 10: return std::min(1.0f, b / std::max(1 - s, 1e-5f));
        case 11: return std::min(1.0f, b + s);
        // The floor plays the same part for a black layer: b = 1 stays 1, and darker 8-bit values
        // drop to 0. With b = 0.6 and s = 0.4 the quotient is 0.4 / 0.4 = 1, so the result is 0.
        case 12: return 1 - std::min(1.0f, (1 - b) / std::max(s, 1e-5f));
        case 13: return std::max(0.0f, b + s - 1);
    }
    // Reached only by a mode outside 0 to 13, which then behaves like mode 0. The loop over the
    // modes stays inside that range.
    return s;
}

// Each effect is made twice: once with defaults to compare against its case, and once from the
// JSON of the first after its values were moved, to show that saving and loading keeps them.
TEST_F(MixerTableTest, EveryEffectReportsItsTypeListsItsParametersAndSavesThem) {
    for (const auto& c : settingsCases()) {
        // Failed EXPECT checks let the loop go on, so the trace is what tells which effect a
        // message belongs to.
        SCOPED_TRACE(shaderTypeName(c.type));
        auto effect = make(c.type);
        // The lines below dereference the effect, so a failed creation has to end the test here.
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), c.type);
        EXPECT_EQ(effect->inputCount(), c.inputCount);
        EXPECT_EQ(effect->program && effect->program->isLoaded(), c.hasProgram);
        // Transform is compared by hand because its oscillators run in another order than its
        // parameters. The settings name is not compared in this branch.
        if (c.type == 6) {
            const auto& settings = *effect->settings();
            ASSERT_EQ(settings.oscillators.size(), 7u);
            // Indexes into the parameter list, one per oscillator. Oscillator 4 must drive
            // parameter 6, "X", and oscillator 6 must drive parameter 4, "Scale". The comparison
            // is between pointers, so an equal-looking copy would fail.
            const int targets[] = {0, 1, 2, 3, 6, 7, 4};
            for (int i = 0; i < 7; ++i) EXPECT_EQ(settings.oscillators[i]->target, settings.parameters[targets[i]]);
            // The sizes must agree before the loop, which uses one index for both lists.
            ASSERT_EQ(settings.parameters.size(), c.rows.size());
            for (size_t i = 0; i < c.rows.size(); ++i) {
                const Parameter& p = *settings.parameters[i];
                EXPECT_EQ(p.name, c.rows[i].label);
                EXPECT_EQ(p.type, c.rows[i].type) << p.name;
                EXPECT_FLOAT_EQ(p.value, c.rows[i].value) << p.name;
                EXPECT_FLOAT_EQ(p.min, c.rows[i].min) << p.name;
                EXPECT_FLOAT_EQ(p.max, c.rows[i].max) << p.name;
            }
        } else {
            expectRows(*effect->settings(), c.settingsName, c.rows);
        }
        // A reference to the live list, so the comparison at the end sees the moved values, not
        // the defaults.
        auto& parameters = effect->settings()->parameters;
        // Without this step a loader that ignored its JSON would still pass, because a new effect
        // already holds the defaults.
        moveParametersOffDefaults(*effect->settings());
        auto loaded = make(c.type, effect->settings()->serialize().dump());
        for (size_t i = 0; i < parameters.size(); ++i) {
            EXPECT_FLOAT_EQ(loaded->settings()->parameters[i]->value, parameters[i]->value) << parameters[i]->name;
            // The colour is compared for every parameter, whatever its type, so each parameter
            // must own a colour object on both sides.
            EXPECT_EQ(*loaded->settings()->parameters[i]->color, *parameters[i]->color) << parameters[i]->name;
        }
    }
}

TEST_F(MixerTableTest, BlendModesMatchTheirFormulasOnTwoFlatColours) {
    // As fractions these are about 0.6, 0.3, 0.8 and 0.4, 0.7, 0.2. Both colours have channels on
    // either side of 0.5, so both branches of modes 7 and 8 are exercised.
    const Rgba base{153, 77, 204, 255}, layer{102, 178, 51, 255};
    auto main = solidFrame(base, 16, 16);
    for (float strength : {1.0f, 0.5f}) {
        for (int mode = 0; mode < 14; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " strength " + std::to_string(strength));
            // A new effect for every combination, so no setting or buffer from the previous mode
            // can influence the next.
            auto blend = make(80);
            connectFrame(blend, 1, solidFrame(layer, 16, 16));
            param(*blend, "Mode").setIntValue(mode);
            param(*blend, "Input 2 Strength").setValue(strength);
            const Rgba got = readPixels(*render(*blend, main)).centre();
            Rgba want{0, 0, 0, 255};
            for (int ch = 0; ch < 3; ++ch) {
                const float b = base[ch] / 255.0f, s = layer[ch] / 255.0f;
                // The formula is clamped first and mixed with the main input afterwards. For
                // multiply at strength 0.5, red is 0.6 x 0.4 = 0.24, then 0.6 + (0.24 - 0.6) x 0.5
                // = 0.42, which rounds to 107.
                const float mixed = b + (std::clamp(blendChannel(mode, b, s), 0.0f, 1.0f) - b) * strength;
                want[ch] = static_cast<int>(std::lround(mixed * 255.0f));
            }
            // Three steps out of 255 leave room for rounding in the shader and in the 8-bit
            // frames.
            EXPECT_TRUE(isNear(got, want, 3)) << describe(got) << " want " << describe(want);
        }
    }
}

TEST_F(MixerTableTest, BlendCountsLayersPingPongsAndWithoutOneShowsTheMainInputAtItsStrength) {
    auto main = solidFrame({200, 100, 50, 255}, 16, 16);
    // No layer: no program, the input at int(255 x 0.5) = 127 alpha; every layer strength hidden.
    auto blend = std::dynamic_pointer_cast<BlendShader>(make(80));
    // The main strength shows up in the alpha read back at the end: with no layer the input is
    // drawn at that strength instead of being blended.
    param(*blend, "Main Input Strength").setValue(0.5f);
    const Rgba alone = readPixels(*render(*blend, main)).centre();
    EXPECT_EQ(blend->passesLastFrame, 0);
    EXPECT_NEAR(alone[3], 127, 2) << describe(alone);
    for (const auto& layer : blend->typedSettings->layers) EXPECT_TRUE(layer->hidden) << layer->name;
    EXPECT_TRUE(blend->typedSettings->mainInputStrength->hidden) << "nothing at slot 0";

    // Layers at slots 1 and 3: two passes, the first two strengths shown, the result in the canvas.
    auto two = std::dynamic_pointer_cast<BlendShader>(make(80));
    param(*two, "Mode").setIntValue(0);  // Mix: each layer replaces at its strength
    connectFrame(two, 1, solidFrame({0, 0, 255, 255}, 16, 16));
    connectFrame(two, 3, solidFrame({0, 255, 0, 255}, 16, 16));
    EXPECT_EQ(two->inputCount(), 3);
    // Slot 3 is applied after slot 1 and at full strength replaces it, so green shows that the
    // passes run in slot order, the later one on the result of the earlier.
    EXPECT_TRUE(isNear(readPixels(*render(*two, main)).centre(), {0, 255, 0, 255}));
    EXPECT_EQ(two->passesLastFrame, 2);
    // Strengths belong to connected layers in order, not to slots: slot 1 uses layers[0] and slot
    // 3 uses layers[1]. The visibility is read after a render.
    EXPECT_FALSE(two->typedSettings->layers[0]->hidden);
    EXPECT_FALSE(two->typedSettings->layers[1]->hidden);
    EXPECT_TRUE(two->typedSettings->layers[2]->hidden);
    // The second layer at strength 0 leaves the first one's result.
    two->typedSettings->layers[1]->setValue(0.0f);
    EXPECT_TRUE(isNear(readPixels(*render(*two, main)).centre(), {0, 0, 255, 255}));

    // One layer ends in the scratch buffer and is copied back; Swap Inputs puts the main on top.
    auto one = std::dynamic_pointer_cast<BlendShader>(make(80));
    param(*one, "Mode").setIntValue(0);
    connectFrame(one, 1, solidFrame({0, 0, 255, 255}, 16, 16));
    EXPECT_TRUE(isNear(readPixels(*render(*one, main)).centre(), {0, 0, 255, 255}));
    EXPECT_EQ(one->passesLastFrame, 1);
    // In mode 0 the upper picture replaces the lower one completely, so exchanging the two makes
    // the main colour visible again on the same effect.
    param(*one, "Swap Inputs").setBoolValue(true);
    EXPECT_TRUE(isNear(readPixels(*render(*one, main)).centre(), {200, 100, 50, 255}));

    // A layer whose node has no frame is skipped and takes no layer number; nothing unbound is read.
    auto empty = std::dynamic_pointer_cast<BlendShader>(make(80));
    // Two kinds of empty input: a connection with no frame at all, and one whose frame object
    // exists but was never allocated. Neither may count as a pass.
    connectFrame(empty, 1, nullptr);
    connectFrame(empty, 2, std::make_shared<ofFbo>());
    EXPECT_TRUE(isNear(readPixels(*render(*empty, main)).centre(), {200, 100, 50, 255}));
    EXPECT_EQ(empty->passesLastFrame, 0);
}

TEST_F(MixerTableTest, MixSendsOneMinusTheAmountAndPassesItsInputWithAnEmptySlot) {
    auto main = solidFrame({200, 0, 0, 255}, 16, 16);
    auto mix = make(11);
    // At full amount the second input would make up the whole picture, so whatever was read from
    // the empty slot would show at once.
    param(*mix, "Mix Amount").setValue(1.0f);
    EXPECT_TRUE(isNear(readPixels(*render(*mix, main)).centre(), {200, 0, 0, 255})) << "slot 1 empty: the input";
    connectFrame(mix, 1, solidFrame({0, 0, 200, 255}, 16, 16));
    for (float amount : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(amount);
        param(*mix, "Mix Amount").setValue(amount);
        // tex2_mix = 1 - amount is the main input's share.
        const int red = static_cast<int>(std::lround(200 * (1 - amount)));
        EXPECT_TRUE(isNear(readPixels(*render(*mix, main)).centre(), {red, 0, 200 - red, 255}, 3));
    }
}

// With slot 1 free the second picture is the main input again: nothing unbound is read.
TEST_F(MixerTableTest, TwoInputProgramsShowTheSecondInputWhereTheirShapeSays) {
    auto main = solidFrame({200, 0, 0, 255}, 64, 32);
    // CircleMix: the second input in the centre; Static Frame: right of the divider at the middle;
    // Sliding Frame: right of the divider at 300 pixels, wrapped into the 64-pixel frame (44).
    const std::vector<std::pair<ShaderType, int>> shapes = {{151, 32}, {53, 60}, {52, 60}};
    for (auto [type, x] : shapes) {
        SCOPED_TRACE(shaderTypeName(type));
        auto effect = make(type);
        // Rendered before anything is connected: in the two frame effects column 60 is where the
        // second picture goes, so the main colour there shows the fallback at work.
        EXPECT_TRUE(isNear(readPixels(*render(*effect, main)).at(60, 16), {200, 0, 0, 255}));
        connectFrame(effect, 1, solidFrame({0, 0, 200, 255}, 64, 32));
        const Pixels out = readPixels(*render(*effect, main));
        // Column 2 lies outside the circle and left of both dividers, so connecting a second input
        // must leave it alone.
        EXPECT_TRUE(isNear(out.at(2, 16), {200, 0, 0, 255})) << describe(out.at(2, 16));
        EXPECT_TRUE(isNear(out.at(x, 16), {0, 0, 200, 255})) << describe(out.at(x, 16));
    }
    // Sliding Frame moves its divider by "Speed" pixels a second: at 20 px/s and time 1 it lies at
    // 320, wrapped to 0, so the second input fills the frame beyond the line.
    auto sliding = make(52);
    connectFrame(sliding, 1, solidFrame({0, 0, 200, 255}, 64, 32));
    param(*sliding, "Speed").setValue(20.0f);
    // The divider now sits at the left edge, and a thin line keeps column 20 well clear of it.
    param(*sliding, "Line Width").setValue(2.0f);
    EXPECT_TRUE(isNear(readPixels(*render(*sliding, main)).at(20, 16), {0, 0, 200, 255}));

    // ColorSwap: the main input's red takes the second input's blue, by "Blend".
    auto swap = make(71);
    // Index 2 picks blue from the second input, while "Main RGB" stays at its default 0, red, as
    // the channel to be replaced.
    param(*swap, "Aux RGB").setIntValue(2);
    param(*swap, "Blend").setValue(1.0f);
    // With the slot free the main input stands in for the second. Its blue is 0, so at full blend
    // its red falls from 200 to 0.
    EXPECT_TRUE(isNear(readPixels(*render(*swap, main)).centre(), {0, 0, 0, 255})) << "free slot: its own blue";
    connectFrame(swap, 1, solidFrame({0, 0, 100, 255}, 64, 32));
    EXPECT_TRUE(isNear(readPixels(*render(*swap, main)).centre(), {100, 0, 0, 255}));
    param(*swap, "Blend").setValue(0.5f);
    // Half of each: 200 x 0.5 + 100 x 0.5 = 150.
    EXPECT_TRUE(isNear(readPixels(*render(*swap, main)).centre(), {150, 0, 0, 255}));
}

TEST_F(MixerTableTest, OverlayStacksAtAlphaAndFlipWithoutASecondInputIsOpaque) {
    auto main = solidFrame({200, 0, 0, 255}, 16, 16);
    auto overlay = make(77);
    param(*overlay, "Flip").setBoolValue(true);
    param(*overlay, "Alpha").setValue(0.2f);
    // The alpha of 0.2 must not reach a picture that has nothing beneath it; otherwise the main
    // input would come out faint.
    EXPECT_TRUE(isNear(readPixels(*render(*overlay, main)).centre(), {200, 0, 0, 255}));
    connectFrame(overlay, 1, solidFrame({0, 0, 200, 255}, 8, 8));
    // Flip: slot 1 below at its own size (top-left 8 x 8), the main input on top at 0.2.
    const Pixels flipped = readPixels(*render(*overlay, main));
    // The upper red gives 200 x 0.2 = 40 and the blue below keeps 200 x 0.8 = 160. Without the
    // flip the two figures change places.
    EXPECT_TRUE(isNear(flipped.at(2, 2), {40, 0, 160, 255}, 4)) << describe(flipped.at(2, 2));
    param(*overlay, "Flip").setBoolValue(false);
    const Pixels plain = readPixels(*render(*overlay, main));
    EXPECT_TRUE(isNear(plain.at(2, 2), {160, 0, 40, 255}, 4)) << describe(plain.at(2, 2));
    // Outside the 8 x 8 picture the main input stays untouched, which shows that the second input
    // is not stretched to the frame.
    EXPECT_TRUE(isNear(plain.at(12, 12), {200, 0, 0, 255}));
}

TEST_F(MixerTableTest, StageCentresTheSecondInputAndCountsYFromTheBottom) {
    auto main = solidFrame({0, 200, 0, 255}, 16, 12);  // stretched over the 64 x 48 canvas
    auto stage = make(156);
    connectFrame(stage, 1, solidFrame({200, 0, 0, 255}, 8, 8));
    // The canvas is made here and passed to shade directly, because it has to be larger than the
    // main input for the stretching to be visible.
    auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
    stage->shade(main, canvas);
    Pixels out = readPixels(*canvas);
    // At scale 1 the 8 x 8 picture is centred on (32, 24) and covers columns 28 to 35 and rows 20
    // to 27. So (29, 21) is just inside its corner and column 27 just outside.
    EXPECT_TRUE(isNear(out.at(32, 24), {200, 0, 0, 255}));
    EXPECT_TRUE(isNear(out.at(29, 21), {200, 0, 0, 255}));
    EXPECT_TRUE(isNear(out.at(27, 24), {0, 200, 0, 255}));
    EXPECT_TRUE(isNear(out.at(60, 44), {0, 200, 0, 255})) << "the main input covers the canvas";
    // With Y at 0 the centre moves to row 48, the picture spans rows 44 to 51 and its lower half
    // is cut off. Row 46 is inside it and row 42 above it.
    param(*stage, "Y").setValue(0.0f);
    stage->shade(main, canvas);
    out = readPixels(*canvas);
    EXPECT_TRUE(isNear(out.at(32, 46), {200, 0, 0, 255})) << "centre on the bottom edge";
    EXPECT_TRUE(isNear(out.at(32, 42), {0, 200, 0, 255}));
}

TEST_F(MixerTableTest, MultiMixWeighsAThirdEachFromTheFrameOfTheConnection) {
    auto main = solidFrame({255, 0, 0, 255}, 16, 16);
    // The helper connects three inputs whose equal mix is grey: each colour channel gets a third
    // of 255, which is 85.
    auto multi = threeInputMultiMix(main);
    EXPECT_EQ(multi->inputCount(), 4);
    // The frame on which the inputs arrive already mixes them.
    EXPECT_TRUE(isNear(readPixels(*render(*multi, main)).centre(), {85, 85, 85, 255}, 3));
    // The weights are read after the render, which is what replaced their defaults of 0. Slots 3
    // to 9 are free and must remain 0.
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_FLOAT_EQ(multi->typedSettings->inputMixes[slot]->value, slot < 3 ? 1.0f / 3 : 0.0f) << slot;
}

// Moving one weight shares what it leaves of 1 among the other connected inputs, in proportion to
// their weights (equally when they were all 0), so the weights keep adding up to 1.
TEST_F(MixerTableTest, MultiMixSharesTheOtherWeightsOutWhenOneMoves) {
    auto main = solidFrame({255, 0, 0, 255}, 16, 16);
    auto multi = threeInputMultiMix(main);
    // A reference to the live weights: setting one acts as the user's move, and reading them after
    // a render shows how the rest was shared.
    auto& mixes = multi->typedSettings->inputMixes;
    // A first render settles the weights at a third each, so that the next change is seen as one
    // weight moving from a known state.
    render(*multi, main);
    // Leaves 0.4 for the two others. Their weights were equal, so each gets 0.2.
    mixes[1]->setValue(0.6f);
    render(*multi, main);
    EXPECT_NEAR(mixes[0]->value, 0.2f, 1e-5f);
    EXPECT_NEAR(mixes[1]->value, 0.6f, 1e-5f);
    EXPECT_NEAR(mixes[2]->value, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(mixes[3]->value, 0.0f) << "a free slot keeps 0";
    // In proportion: 0.2 and 0.2 share 0.5 equally; then 0.25 / 0.25 / 0.5 with the first at 0.5.
    mixes[1]->setValue(0.5f);
    render(*multi, main);
    EXPECT_NEAR(mixes[0]->value, 0.25f, 1e-5f);
    EXPECT_NEAR(mixes[2]->value, 0.25f, 1e-5f);
    mixes[0]->setValue(0.0f);
    mixes[2]->setValue(0.0f);  // two moved at once: nothing is shared out
    // Needed even though nothing is shared out: it makes the two zeros the known state. Without it
    // the next change would come as three weights moved together.
    render(*multi, main);
    EXPECT_NEAR(mixes[1]->value, 0.5f, 1e-5f);
    mixes[1]->setValue(0.4f);  // the others were all 0: equal shares of 0.6
    render(*multi, main);
    // Shares in proportion to zero weights would divide by zero, so the 0.6 that is left is split
    // evenly, 0.3 each.
    EXPECT_NEAR(mixes[0]->value, 0.3f, 1e-5f);
    EXPECT_NEAR(mixes[2]->value, 0.3f, 1e-5f);
}

TEST_F(MixerTableTest, PieSplitGivesEachInputItsSectorAndIgnoresFreeSlots) {
    auto main = solidFrame({255, 0, 0, 255}, 64, 64);
    auto pie = std::dynamic_pointer_cast<PieSplitShader>(make(78));
    // The main frame is also connected at slot 0. The sectors go to connected slots, as the set of
    // active slots below shows.
    connectFrame(pie, 0, main);
    // Slot 1 is left free on purpose: the two sectors must go to slots 0 and 2 with no gap for the
    // one between.
    connectFrame(pie, 2, solidFrame({0, 0, 255, 255}, 64, 64));
    EXPECT_EQ(pie->inputCount(), 4);
    const Pixels out = readPixels(*render(*pie, main));
    EXPECT_EQ(pie->activeSlots, (std::set<int>{0, 2}));
    // Two sectors of 180 degrees from angle 0 (pointing right): one half each input.
    EXPECT_TRUE(isNear(out.at(32, 50), {255, 0, 0, 255})) << describe(out.at(32, 50));
    EXPECT_TRUE(isNear(out.at(32, 12), {0, 0, 255, 255})) << describe(out.at(32, 12));
    // Disconnected: the flag of slot 2 is lowered again, so its texture is never read.
    pie->inputs.erase(2);
    // One active input is left, so its sector is the full circle and the upper half turns red as
    // well.
    EXPECT_TRUE(isNear(readPixels(*render(*pie, main)).at(32, 12), {255, 0, 0, 255}));
}

TEST_F(MixerTableTest, TransformFlipsAboutTheOutputCentreAndReachesEveryMode) {
    auto transform = make(6);
    EXPECT_FLOAT_EQ(param(*transform, "Mode").max, 3.0f);
    // The unflipped render is the reference, not the source image, so the comparison isolates the
    // flips from any resampling by the transform itself.
    const Pixels plain = readPixels(*render(*transform, testImage));
    param(*transform, "Horizontal Flip").setBoolValue(true);
    param(*transform, "Vertical Flip").setBoolValue(true);
    const Pixels flipped = readPixels(*render(*transform, testImage));
    // Both flips together send (x, y) to the opposite corner's offset, so each point is looked up
    // counted back from the last column and row. Three points spread over the picture catch a flip
    // about a wrong centre.
    for (auto [x, y] : {std::pair{20, 45}, std::pair{300, 130}, std::pair{100, 20}})
        EXPECT_TRUE(isNear(flipped.at(kImageWidth - 1 - x, kImageHeight - 1 - y), plain.at(x, y), 4)) << x << "," << y;
    // Fit a square crop into the 16:9 output: a centred square of the output's height.
    param(*transform, "Horizontal Flip").setBoolValue(false);
    param(*transform, "Vertical Flip").setBoolValue(false);
    // 0.5625 is 9/16: on a 16:9 picture that share of the width equals the height, which makes the
    // crop square.
    param(*transform, "Max X").setValue(0.5625f);
    param(*transform, "Mode").setIntValue(2);
    const Pixels fit = readPixels(*render(*transform, testImage));
    // The strips left and right of the fitted square stay transparent because "Background Enabled"
    // is off by default.
    EXPECT_EQ(fit.at(30, 90)[3], 0);
    EXPECT_EQ(fit.at(290, 90)[3], 0);
    EXPECT_EQ(fit.at(160, 90)[3], 255);
}

TEST_F(MixerTableTest, MotionEffectsTurnMoveAndGateTheirInput) {
    auto main = solidFrame({200, 0, 0, 255}, 16, 16);
    // On Off.
    auto onOff = make(92);
    // Disabled, which is the default, must leave a fully transparent pixel, so the comparison is
    // exact.
    EXPECT_EQ(readPixels(*render(*onOff, main)).centre(), (Rgba{0, 0, 0, 0}));
    param(*onOff, "Enabled").setBoolValue(true);
    EXPECT_TRUE(isNear(readPixels(*render(*onOff, main)).centre(), {200, 0, 0, 255}));

    // Rotate 180 degrees about the input's centre maps the test image onto itself upside down.
    auto rotate = make(75);
    param(*rotate, "Rotate").setValue(180.0f);
    const Pixels turned = readPixels(*render(*rotate, testImage));
    const Pixels image = testImagePixels();
    EXPECT_TRUE(isNear(turned.at(kImageWidth - 1 - 20, kImageHeight - 1 - 45), image.at(20, 45), 4));

    // Bounce: a 0.25 copy moves by "Speed" each frame and turns at the edges.
    auto bounce = std::dynamic_pointer_cast<BounceShader>(make(58));
    param(*bounce, "Speed").setValue(10.0f);
    param(*bounce, "Scale").setValue(0.25f);
    auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
    bounce->shade(main, canvas);
    // The direction starts at 1 and is multiplied by the speed, so one frame moves the copy 10
    // pixels. The pixels below show that it moved down too and left its starting corner empty.
    EXPECT_FLOAT_EQ(bounce->x, 10.0f);
    EXPECT_TRUE(isNear(readPixels(*canvas).at(12, 12), {200, 0, 0, 255}));
    EXPECT_EQ(readPixels(*canvas).at(2, 2)[3], 0);
    // With the first call that makes six frames of 10 pixels. On a canvas 64 wide the copy's right
    // side has reached the edge by then, so the direction must be negative.
    for (int i = 0; i < 5; ++i) bounce->shade(main, canvas);
    EXPECT_LT(bounce->vx, 0) << "turned at the right edge";
    bounce->resetPosition();
    EXPECT_EQ(bounce->x, 0.0f);
    EXPECT_EQ(bounce->vx, 1.0f);

    // Circle Path: angle 0 first, right of the centre by radius x the smaller side.
    auto circle = std::dynamic_pointer_cast<CirclePathShader>(make(59));
    param(*circle, "Scale").setValue(0.25f);
    // The canvas still comes from the Bounce steps and is not cleared by the test in between.
    circle->shade(main, canvas);
    const Pixels first = readPixels(*canvas);
    EXPECT_TRUE(isNear(first.at(32 + 19, 24), {200, 0, 0, 255})) << "0.4 x 48 = 19.2 right of the centre";
    EXPECT_EQ(first.at(32, 24)[3], 0);
    // The angle moves on after drawing: the first frame uses 0 and leaves one step of the default
    // speed, 0.05, for the next.
    EXPECT_FLOAT_EQ(circle->angle, 0.05f);
}

// Every mixer and motion effect on the test image with Plasma as its second input. Each tile shows a
// picture of its own; the sheet is written when HALCYRA_SCREENSHOT_DIR is set.
TEST_F(MixerTableTest, ContactSheetOfEveryEffectWithTwoInputs) {
    // Plasma supplies a second input with plenty of detail. The time is fixed before it is
    // rendered, so the picture does not depend on when the test runs.
    auto plasma = make(24);
    setTime(2.0f);
    auto second = render(*plasma, solidFrame({0, 0, 0, 255}, kImageWidth, kImageHeight));
    ContactSheet sheet(5, kImageWidth, kImageHeight);
    sheet.add("input", testImagePixels());
    sheet.add("second input", readPixels(*second));
    // One tile of the sheet: the effect, its caption and the changes to its defaults. An effect
    // may appear several times with different settings.
    struct Look {
        ShaderType type;
        const char* label;
        std::function<void(Shader&)> set;
    };
    const std::vector<Look> looks = {
        {80, "Blend Lighten", [](Shader&) {}},
        {80, "Blend Difference", [](Shader& e) { param(e, "Mode").setIntValue(5); }},
        {80, "Blend Overlay", [](Shader& e) { param(e, "Mode").setIntValue(7); }},
        {11, "Mix 0.5", [](Shader&) {}},
        {77, "Overlay Alpha 0.5", [](Shader& e) { param(e, "Alpha").setValue(0.5f); }},
        {156, "Stage Scale 0.5 Rotation 0.5", [](Shader& e) {
             param(e, "Scale").setValue(0.5f);
             param(e, "Rotation").setValue(0.5f);
         }},
        {74, "Multi-Mix", [](Shader&) {}},
        {151, "CircleMix", [](Shader&) {}},
        {53, "Static Frame Angle 0.3", [](Shader& e) { param(e, "Angle").setValue(0.3f); }},
        {78, "Pie Split Rotation 45", [](Shader& e) { param(e, "Rotation").setValue(45.0f); }},
        {6, "Transform crop, Fit, flipped", [](Shader& e) {
             param(e, "Max X").setValue(0.5f);
             param(e, "Mode").setIntValue(2);
             param(e, "Horizontal Flip").setBoolValue(true);
         }},
        {75, "Rotate 30 Scale 0.7 Center", [](Shader& e) {
             param(e, "Rotate").setValue(30.0f);
             param(e, "Scale").setValue(0.7f);
             param(e, "Center").setBoolValue(true);
         }},
        {58, "Bounce Speed 10 Scale 0.3", [](Shader& e) {
             param(e, "Speed").setValue(10.0f);
             param(e, "Scale").setValue(0.3f);
         }},
        {59, "Circle Path Scale 0.3", [](Shader& e) { param(e, "Scale").setValue(0.3f); }},
        {40, "Masker: second input as mask", [](Shader&) {}},
        {63, "Texture Masker", [](Shader&) {}},
        {41, "Luma Mask 0.5 - 1", [](Shader&) {}},
        {41, "Luma Mask inverted, mask only", [](Shader& e) {
             param(e, "Invert").setBoolValue(true);
             param(e, "Draw Input").setBoolValue(false);
         }},
        {45, "Color Mask white 0.3, Draw Miss", [](Shader& e) {
             param(e, "Color").setColor(1, 1, 1, 1);
             param(e, "Tolerance").setValue(0.3f);
             param(e, "Draw Miss").setBoolValue(true);
         }},
        {181, "Match Blend", [](Shader&) {}},
        {181, "Match Blend Show Mask", [](Shader& e) { param(e, "Show Mask").setBoolValue(true); }},
        {182, "Mask Luma, unmatched from B", [](Shader& e) { param(e, "Unmatched Source").setIntValue(1); }},
        {182, "Mask Color Key red 0.4, Blend", [](Shader& e) {
             param(e, "Source Mode").setIntValue(1);
             param(e, "Metric").setIntValue(1);
             param(e, "Color").setColor(1, 0, 0, 1);
             param(e, "Tolerance").setValue(0.4f);
             param(e, "Output Mode").setIntValue(1);
         }},
        {182, "Mask Match Blend, Show Mask", [](Shader& e) {
             param(e, "Source Mode").setIntValue(2);
             param(e, "Show Mask").setBoolValue(true);
         }},
        {76, "Switcher, second input", [](Shader& e) { param(e, "Output").setValue(1.0f); }},
        {162, "Scrapbook, accumulated", [](Shader& e) { param(e, "Accumulate").setBoolValue(true); }},
        {71, "ColorSwap red from green", [](Shader& e) {
             param(e, "Aux RGB").setIntValue(1);
             param(e, "Blend").setValue(1.0f);
         }},
        {52, "Sliding Frame Position 160 Angle 0.4", [](Shader& e) {
             param(e, "Position").setValue(160.0f);
             param(e, "Angle").setValue(0.4f);
         }},
    };
    // A second a frame, so that Scrapbook pastes every frame and Switcher stays on its first input.
    double clock = 100;
    // The time source holds a reference to the local clock, so it has to be removed again before
    // this test ends.
    ofSetElapsedTimeSource([&clock] { return clock; });
    // A fixed seed makes random choices, such as where Scrapbook pastes, repeat from run to run.
    ofSeedRandom(7);
    for (const auto& look : looks) {
        auto effect = make(look.type);
        effect->setup();  // restarts the clocks of the timed effects on the test clock
        // The test image is connected at slot 0 as well as passed to shade, since effects such as
        // MultiMix and PieSplit mix what is connected.
        connectFrame(effect, 0, testImage);
        connectFrame(effect, 1, second);
        look.set(*effect);
        auto canvas = solidFrame({0, 0, 0, 0}, kImageWidth, kImageHeight);
        // One second a step is longer than Scrapbook's default interval of 0.5. The fourth frame
        // comes 3 seconds after setup, still within Switcher's default length of 4.
        for (int frame = 0; frame < 4; ++frame, clock += 1)
            effect->shade(testImage, canvas);  // moving ones move, Multi-Mix shares, Scrapbook pastes
        const Pixels tile = readPixels(*canvas);
        EXPECT_TRUE(drawsItsOwnPicture(tile, testImagePixels())) << look.label;
        sheet.add(look.label, tile);
    }
    // Drops the source that refers to the local clock. A later read of the time through it would
    // use a variable that no longer exists.
    ofSetElapsedTimeSource({});

    // Feedback reading its own ring, as the graph pushes it after each frame: a turning tunnel.
    LayoutStateService::getService()->setResolution(kImageWidth, kImageHeight);
    FeedbackSourceService* rings = FeedbackSourceService::instance();
    auto ring = rings->make("feedback", nullptr);
    rings->registerFeedbackSource(ring);
    // The effect gets the same name, "feedback", as the ring registered above.
    auto feedback = makeEffect(7, "feedback", nlohmann::json(0));
    connectFrame(feedback, 0, testImage);
    // The default delay is 20 frames; with none, the 24 frames below are enough to build up many
    // generations of the echo.
    param(*feedback, "Delay Amount").setValue(0.0f);
    // Each generation shrinks and turns the one before it: after three, an echo is at 0.8 x 0.8 x
    // 0.8 = 0.512 of its size and turned by 0.3.
    param(*feedback, "Scale").setValue(0.8f);
    param(*feedback, "Rotation").setValue(0.1f);
    param(*feedback, "Feedback Mix").setValue(0.7f);
    auto canvas = solidFrame({0, 0, 0, 0}, kImageWidth, kImageHeight);
    for (int frame = 0; frame < 24; ++frame) {
        feedback->shade(testImage, canvas);
        // Pushed after shading, so a frame can only read earlier results. Pushing first would feed
        // the effect the canvas it is about to draw.
        ring->pushFrame(canvas);
    }
    const Pixels tunnel = readPixels(*canvas);
    EXPECT_TRUE(drawsItsOwnPicture(tunnel, testImagePixels())) << "Feedback";
    sheet.add("Feedback Scale 0.8 Rotation 0.1", tunnel);
    // Without the variable the test still makes all its checks and only skips the file. With it, a
    // sheet that can't be written fails the test.
    if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(sheet.save(std::filesystem::path(folder) / "mixers-and-motion.png"));
    }
}

}  // namespace
}  // namespace halcyra::test
