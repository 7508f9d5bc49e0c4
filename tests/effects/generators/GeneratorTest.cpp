/*
 * Checks the Galaxy, Plasma and Melt generators from their settings down to the pixels they draw.
 * The plain tests build settings or shaders directly and look at parameters, oscillators, registry
 * counts and uniform names. The GL tests go through makeEffect() and makeGenerator(), draw into a
 * frame and read it back. Two of them swap in tiny programs from a temporary folder, whose output
 * colour reveals uniform values or whether anything was drawn. There the folder has to be switched
 * before the effect is made, because making it already loads its program.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"
#include "engine/effects/generators/EffectUniforms.h"
#include "engine/effects/generators/GalaxyShader.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/effects/generators/MeltShader.h"
#include "engine/effects/generators/PlasmaShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/ParameterService.h"
#include "tests/effects/generators/EffectTestSupport.h"

namespace halcyra::test {
namespace {

// One expected parameter; `value` stands for both the current and the default value, since nothing
// has been loaded or set yet.
struct Row {
    const char* label;
    float value, min, max;
};

// Compares by position, so a reordered parameter list fails even when the contents match.
void expectRows(const Settings& settings, const std::vector<Row>& rows) {
    // A size mismatch returns from this helper only, which keeps the indexing below in range while
    // the calling test carries on with its next settings.
    ASSERT_EQ(settings.parameters.size(), rows.size());
    ASSERT_EQ(settings.oscillators.size(), rows.size());  // one oscillator per row, in row order
    for (size_t i = 0; i < rows.size(); ++i) {
        const Parameter& p = *settings.parameters[i];
        EXPECT_EQ(p.name, rows[i].label);
        EXPECT_EQ(p.type, ParameterType_Float) << p.name;
        EXPECT_FLOAT_EQ(p.value, rows[i].value) << p.name;
        EXPECT_FLOAT_EQ(p.defaultValue, rows[i].value) << p.name;
        EXPECT_FLOAT_EQ(p.min, rows[i].min) << p.name;
        EXPECT_FLOAT_EQ(p.max, rows[i].max) << p.name;
        EXPECT_EQ(p.settingsName, settings.name) << p.name;
        const Oscillator& osc = *settings.oscillators[i];
        // The oscillator has to point at this very parameter object, not at one with equal values.
        EXPECT_EQ(osc.target, settings.parameters[i]) << p.name;
        EXPECT_FALSE(osc.enabled->boolValue) << p.name;
    }
}

TEST(GeneratorSettings, NewGeneratorsHaveTheirParametersAndOscillatorsInOrder) {
    // The JSON here is a plain number with no "param" or "osc" entries, so the settings keep their
    // defaults.
    GalaxySettings galaxy("g", nlohmann::json(0), "Galaxy");
    expectRows(galaxy, {{"Color Scale", 1, 0, 2},
                        {"Star Count", 1, 0, 5},
                        {"Moon Phase", 0, 0, 1},
                        {"Sky Brightness", 1, 0, 5},
                        {"Galaxy Scale", 1, 0.1f, 5},
                        {"Camera Speed", 1, 0, 5}});
    PlasmaSettings plasma("p", nlohmann::json(0), "Plasma");
    expectRows(plasma, {{"Speed", 1, 0, 5},
                        {"Color", 1, 0, 1},
                        {"Alpha", 0.5f, 0, 1},
                        {"Gamma", 1, 0, 3},
                        {"Beta", 1, 0, 3},
                        {"Delta", 1, 0, 3}});
    MeltSettings melt("m", nlohmann::json(0), "Melter");
    expectRows(melt, {{"Spread", 1, 0, 2},
                      {"Speed", 1, 0, 5},
                      {"Smoothness", 0.6f, 0, 1},
                      {"Cycles", 1, 0, 5},
                      {"Offset", 0, -1, 1}});
}

TEST(GeneratorSettings, LoadingOneParameterChangesOnlyThatOne) {
    // "x" holds a bare 9 rather than an object with a "value", and the checks below expect it to
    // be left alone.
    const auto json = nlohmann::json::parse(R"({"param": {"Star Count": {"value": 3.5}, "x": 9}, "osc": {}})");
    GalaxySettings galaxy("g", json, "Galaxy");
    for (const auto& p : galaxy.parameters)
        EXPECT_FLOAT_EQ(p->value, p->name == "Star Count" ? 3.5f : p->defaultValue) << p->name;
    EXPECT_FALSE(galaxy.starCountOscillator->enabled->boolValue);
    EXPECT_FLOAT_EQ(galaxy.x->value, 0.0f);  // not a listed Parameter

    // An empty object under "osc" is enough to switch that parameter's oscillator on; its presence
    // counts, not its contents.
    const auto withOscillator =
        nlohmann::json::parse(R"({"param": {"Moon Phase": {"value": 0.25}}, "osc": {"Moon Phase": {}}})");
    GalaxySettings oscillating("h", withOscillator, "Galaxy");
    EXPECT_FLOAT_EQ(oscillating.moonPhase->value, 0.25f);
    EXPECT_TRUE(oscillating.moonPhaseOscillator->enabled->boolValue);
    EXPECT_FALSE(oscillating.starCountOscillator->enabled->boolValue);
}

TEST(GeneratorSettings, RegistryCountsFollowOneGalaxyAndReturnAfterRemoval) {
    // The registry is shared by the whole process, so the test compares differences from this
    // baseline instead of absolute counts.
    const auto baseline = liveCounts();
    {
        auto galaxy = std::make_shared<GalaxyShader>(new GalaxySettings("g", nlohmann::json(0), "Galaxy"));
        auto counts = liveCounts();
        // A class with no live objects may be missing from the baseline map, and at() would throw
        // for it, hence the zero.
        auto added = [&](const char* name) { return counts[name] - (baseline.count(name) ? baseline.at(name) : 0); };
        const GalaxySettings& s = *galaxy->typedSettings;
        // The base's five, the listed six, and five in each oscillator ("enabled", "Min Output",
        // "Max Output", "Frequency", "Wave Shape").
        const int parameters = 5 + static_cast<int>(s.parameters.size()) + 5 * static_cast<int>(s.oscillators.size());
        // For Galaxy this comes to 5 + 6 + 5 * 6 = 41 parameters.
        EXPECT_EQ(added("Parameter"), parameters);
        EXPECT_EQ(added("Oscillator"), 6);
        EXPECT_EQ(added("WaveformOscillator"), 6);
        EXPECT_EQ(added("Settings"), 1);
        EXPECT_EQ(added("Shader"), 1);

        // What the node's owner does on removal: the services let go of the listed objects.
        ParameterService::getService()->removeParameters(s.parameters);
        // Oscillators are removed by handing over the parameters they drive. Both removals have to
        // happen inside this block, while the shader still keeps the settings behind `s` alive.
        OscillationService::getService()->removeOscillators(s.parameters);
    }
    auto after = liveCounts();
    for (const char* name : {"Parameter", "Oscillator", "WaveformOscillator", "Settings", "Shader"})
        EXPECT_EQ(after[name], baseline.count(name) ? baseline.at(name) : 0) << name;
}

TEST(EffectUniforms, LabelsBecomeLowerCamelCaseUniformNames) {
    // The first word is lowered as a whole when it is an acronym ("AO" gives "ao"), while a label
    // that is already camel case keeps its inner capital.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Sky Brightness", "skyBrightness"},
        {"Color Scale", "colorScale"},
        {"AO Intensity", "aoIntensity"},
        {"Speed", "speed"},
        {"amount", "amount"},
        {"colorFactor", "colorFactor"},
        {"X Position", "xPosition"},
        {"Dot Size", "dotSize"},
        {"cloud1X", "cloud1X"},
    };
    for (const auto& [label, name] : cases) EXPECT_EQ(uniformNameForLabel(label), name) << label;
}

class GeneratorGlTest : public EffectGlTest {};

TEST_F(GeneratorGlTest, EachClassReportsItsOwnType) {
    // These numbers are shader types; the source indices further down are a separate numbering.
    for (ShaderType type : {19, 24, 28}) {
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        ASSERT_TRUE(effect) << type;
        EXPECT_EQ(effect->type(), type);
        EXPECT_TRUE(effect->program->isLoaded()) << type;
        EXPECT_EQ(effect->settings()->name, shaderTypeName(type));
    }
    // Pairs of source index and the shader type it has to produce: source 21 makes type 19, for
    // instance.
    const std::vector<std::pair<ShaderSourceType, ShaderType>> generators = {{12, 24}, {16, 28}, {21, 19}};
    for (const auto& [index, type] : generators) {
        auto generator = makeGenerator(index);
        ASSERT_TRUE(generator) << index;
        EXPECT_EQ(generator->type(), type);
        EXPECT_EQ(generator->type(), shaderTypeForSourceType(index));
        EXPECT_EQ(generator->settings()->name, shaderSourceTypeName(index));
        EXPECT_TRUE(generator->program->isLoaded()) << index;
    }
    EXPECT_EQ(makeGenerator(21)->shaderId.size(), 36u);  // a new id per generator
    // Two generators from the same index still get different ids.
    EXPECT_NE(makeGenerator(21)->shaderId, makeGenerator(21)->shaderId);
}

TEST_F(GeneratorGlTest, IndicesWithoutAGeneratorMakeNothing) {
    // Covers a negative index as well as positive ones; each has to give a null result rather than
    // a default effect.
    for (ShaderSourceType index : {27, 45, 76, -1, 105}) EXPECT_FALSE(makeGenerator(index)) << index;
}

TEST_F(GeneratorGlTest, GeneratorsDrawMovingScenes) {
    for (ShaderType type : {19, 24, 28}) {
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        // The input is one flat colour, so variation in the output must come from the generator
        // itself.
        auto input = solidFrame({0, 0, 0, 255}, 320, 180);
        // Needed on each pass, because the previous one left the time at 7.5.
        setTime(1.0f);
        const Pixels first = readPixels(*render(*effect, input));
        setTime(7.5f);
        const Pixels later = readPixels(*render(*effect, input));
        EXPECT_FALSE(first.isConstant()) << type;
        // Input and settings are the same for both frames; only the time moved, so a difference
        // means the scene is animated.
        EXPECT_NE(first.rgba, later.rgba) << type;
        EXPECT_EQ(first.centre()[3], 255) << type;
    }
}

// The program sees each parameter's value in the frame in which it changed.
TEST_F(GeneratorGlTest, UniformsCarryTheParametersOfTheSameFrame) {
    // Has to come before write(), which relies on the "shaders" folder created here, and before
    // makeEffect(), which reads from the new root.
    useTemporaryData();
    write("shaders/Galaxy.vert", testVert);
    // Packs one value into each channel so that a single pixel shows them; the divisors bring the
    // values used below under 1.0, where they would otherwise be clamped.
    write("shaders/Galaxy.frag",
          probeFrag("uniform float colorScale; uniform float moonPhase; uniform vec2 dimensions;",
                    "vec4(colorScale / 2.0, moonPhase, dimensions.x / 1000.0, 1.0)"));
    write("shaders/Melt.vert", testVert);
    write("shaders/Melt.frag", probeFrag("uniform float smoothness;", "vec4(smoothness, 0.0, 0.0, 1.0)"));

    auto galaxy = makeEffect(19, "id", nlohmann::json(0));
    auto& settings = *std::static_pointer_cast<GalaxyShader>(galaxy)->typedSettings;
    auto input = solidFrame({0, 0, 0, 255}, 320, 180);
    settings.colorScale->setValue(1.5f);
    settings.moonPhase->setValue(0.25f);
    // Expected channels are 1.5 / 2 * 255 = 191, 0.25 * 255 = 64 and 320 / 1000 * 255 = 82, the
    // last from the input's width.
    EXPECT_TRUE(isNear(readPixels(*render(*galaxy, input)).centre(), {191, 64, 82, 255}));
    settings.colorScale->setValue(0.5f);
    // Red drops to 0.5 / 2 * 255 = 64 in the very next render, with no setup() in between; the
    // other channels stay put.
    EXPECT_TRUE(isNear(readPixels(*render(*galaxy, input)).centre(), {64, 64, 82, 255}));

    auto melt = makeEffect(28, "id", nlohmann::json(0));
    std::static_pointer_cast<MeltShader>(melt)->typedSettings->smoothness->setValue(0.25f);
    const Rgba meltPixel = readPixels(*render(*melt, input)).centre();
    // The shader receives the smoothness inverted: 0.25 arrives as 1 - 0.25 = 0.75, which reads
    // back as 191.
    EXPECT_TRUE(isNear(meltPixel, {191, 0, 0, 255})) << describe(meltPixel);
}

TEST_F(GeneratorGlTest, ABrokenProgramDrawsNothingUntilASetupAfterTheRepair) {
    useTemporaryData();
    write("shaders/Galaxy.vert", testVert);
    // `oops` is undeclared, so the fragment stage cannot compile.
    write("shaders/Galaxy.frag", "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = oops; }\n");
    std::shared_ptr<Shader> galaxy;
    // The program loads while the effect is being made, so the output has to be captured around
    // makeEffect() itself.
    const std::string log = captureStdout([&] { galaxy = makeEffect(19, "id", nlohmann::json(0)); });
    EXPECT_NE(log.find("Could not load shader program shaders/Galaxy"), std::string::npos) << log;
    // A failed load still yields an effect object, which is what lets setup() bring it back later.
    ASSERT_TRUE(galaxy);
    auto input = solidFrame({200, 10, 10, 255}, 16, 16);
    // render() starts from a transparent frame, so all zeros means nothing was drawn; an input
    // passed through would show red 200.
    EXPECT_TRUE(isNear(readPixels(*render(*galaxy, input)).centre(), {0, 0, 0, 0}));  // not its input

    write("shaders/Galaxy.frag", probeFrag("", "vec4(0.0, 1.0, 0.0, 1.0)"));
    // Loads the program again on the same object, picking up the rewritten file.
    galaxy->setup();
    ASSERT_TRUE(galaxy->program->isLoaded());
    EXPECT_TRUE(isNear(readPixels(*render(*galaxy, input)).centre(), {0, 255, 0, 255}));

    // A missing file the same way, Melter included (its constructor loads too).
    std::shared_ptr<Shader> melt;
    // The temporary folder holds no Melt files yet, so this load fails; capturing keeps its
    // message out of the test output.
    captureStdout([&] { melt = makeEffect(28, "id", nlohmann::json(0)); });
    EXPECT_FALSE(melt->program->isLoaded());
    EXPECT_TRUE(isNear(readPixels(*render(*melt, input)).centre(), {0, 0, 0, 0}));
    write("shaders/Melt.vert", testVert);
    write("shaders/Melt.frag", probeFrag("", "vec4(0.0, 0.0, 1.0, 1.0)"));
    // The same recovery from missing files: once both stages exist, setup() is enough and no new
    // effect is needed.
    melt->setup();
    EXPECT_TRUE(isNear(readPixels(*render(*melt, input)).centre(), {0, 0, 255, 255}));
}

}  // namespace
}  // namespace halcyra::test
