// The generators Glassy to Glowing Rings, with Simple Bars and Simple Shape, as a table: one GL
// context for the whole program; each property loops over every class.
//
// Sections: the table; construction and settings; rendering; own clocks and bindings; the two
// generators drawn with the kit's shapes; bad input; contact sheets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/effects/generators/IridescentShader.h"
#include "engine/effects/generators/MarbleFlowShader.h"
#include "engine/effects/generators/MotionBlurTextureShader.h"
#include "engine/effects/generators/PsycurvesShader.h"
#include "engine/effects/generators/RingsShader.h"
#include "engine/effects/generators/RisoColumnsShader.h"
#include "engine/effects/generators/SilkShader.h"
#include "engine/effects/generators/SimpleShapeShader.h"
#include "engine/effects/generators/SpiralShader.h"
#include "engine/effects/generators/TableSettings.h"
#include "engine/effects/generators/WelcomeRingsShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Oscillator.h"
#include "tests/effects/generators/ContactSheet.h"
#include "tests/effects/generators/EffectTestSupport.h"

namespace halcyra::test {
namespace {

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

struct SceneCase {
    // The key for makeEffect. The helper functions below and a few tests also single out classes
    // by this number, so a renumbered type has to be changed there as well as in its row.
    ShaderType type;
    // The key for makeGenerator, a separate numbering from `type`: 108 is paired with 51 in the
    // first row. The construction test checks the pairing through shaderTypeForSourceType.
    ShaderSourceType index;
    const char* settingsName;  // empty: the caller's display name
    // False in one row, type 123, which draws with the kit's shapes. It guards the isLoaded check
    // and leaves that row out of the missing-program test, where there would be no load failure to
    // find.
    bool hasProgram;
    // Compared with settings.parameters index by index, so the order counts as much as the names.
    // A parameter added to a class needs its label at the same position here.
    std::vector<const char*> labels;
    // The order is that of the class's oscillator list, which can differ from the label order:
    // type 123 has "Y Position" before "X Position" here and the other way round in its labels.
    std::vector<const char*> oscillatorTargets;  // in list order
    const char* mainLabel;                       // empty: no Parameter of its own
    // The value has to differ visibly from the default, since the rendering test expects a changed
    // picture. Because a negative number is the mark for a colour, a numeric parameter can't be
    // tested with a negative value; 0.0, as for "amount" of type 134, is an ordinary number.
    float mainValue;                             // negative for a colour: the colour changes instead
};

// Built on the first call and then shared, so the returned reference stays good for the whole
// program. A new row is picked up by each test that loops over the table, and may need an entry in
// the helper functions below if the class is still, runs on the kit's clock or ignores its JSON.
const std::vector<SceneCase>& sceneCases() {
    static const std::vector<SceneCase> cases = {
        {108, 51, "UnknownPleasures", true, {"Height", "Line Density", "Noise Intensity", "Wave Frequency", "Time Scale"}, {"Height", "Line Density", "Noise Intensity", "Wave Frequency", "Time Scale"}, "Height", 2.5f},
        {50, 24, "", true, {"Color", "Mix", "Alpha", "Color Transparent Pixels"}, {"Mix", "Alpha"}, "Mix", 0.9f},
        {72, 31, "", true, {"Zoom", "Perspective", "Color", "Grid Skew", "Line Wobble", "Fog Position"}, {"Zoom", "Perspective", "Grid Skew", "Line Wobble", "Fog Position"}, "Perspective", 3.0f},
        {144, 75, "Glassy", true, {"Specular Power", "Reflectivity", "Shape Size", "Distortion", "Repetition Scale", "Shape Blend"}, {"Specular Power", "Reflectivity", "Shape Size", "Distortion", "Repetition Scale", "Shape Blend"}, "Shape Size", 0.4f},
        {140, 73, "GlowBeat", true, {}, {}, "", 0.0f},
        {96, 41, "WelcomeRings", true, {"Cycles", "Zoom", "Ring Frequency", "Glow Intensity", "Glow Sharpness", "Speed"}, {"Cycles", "Zoom", "Ring Frequency", "Glow Intensity", "Glow Sharpness", "Speed"}, "Zoom", 3.0f},
        {69, 30, "", true, {"Palette Morph", "Gyroid Complexity", "Surface Distortion", "Max Steps", "AO Intensity", "Fresnel"}, {"Palette Morph", "Gyroid Complexity", "Surface Distortion", "Max Steps", "AO Intensity"}, "Gyroid Complexity", 3.0f},
        {115, 58, "Heptagons", true, {"Color Tint", "Color Threshold"}, {"Color Threshold"}, "Color Threshold", 0.2f},
        {48, 23, "", true, {}, {}, "", 0.0f},
        {174, 91, "Iridescent", true, {"Speed", "Angle", "Layer Count", "Frequency", "Amplitude", "Amplitude Wobble", "Thickness", "Hue Shift", "Color Spread", "Layer Hue Offset", "Color Cycle Speed", "Brightness", "Waveform Morph", "Harmonics", "Warp (FM)", "Warp Frequency", "Skew", "Turbulence", "Detune"}, {"Speed", "Angle", "Frequency", "Amplitude", "Amplitude Wobble", "Thickness", "Hue Shift", "Color Spread", "Layer Hue Offset", "Color Cycle Speed", "Brightness", "Waveform Morph", "Harmonics", "Warp (FM)", "Warp Frequency", "Skew", "Turbulence", "Detune"}, "Frequency", 8.0f},
        {91, 39, "Isofractal", true, {"alpha", "beta", "gamma", "delta"}, {"alpha", "beta", "gamma", "delta"}, "delta", 0.5f},
        {153, 82, "Lava", true, {"Smoothness", "Blob Count"}, {"Smoothness", "Blob Count"}, "Blob Count", 3.0f},
        {64, 26, "", true, {"Color Warp", "Wave Frequency", "Wave Amplitude", "Ring Density", "Ring Offset", "Color Speed", "Color Phase"}, {"Color Warp", "Wave Frequency", "Wave Amplitude", "Ring Density", "Ring Offset", "Color Speed", "Color Phase"}, "Ring Density", 2.5f},
        {176, 93, "MarbleCaves", true, {"Speed", "Twist", "Offset", "Steps", "Detail A", "Detail B", "Density", "Translucency", "Reflection", "Pool Height", "Color Speed", "Hue Shift", "Wisp", "Audio Amount", "Brightness"}, {"Speed", "Twist", "Offset", "Detail A", "Detail B", "Density", "Translucency", "Reflection", "Pool Height", "Color Speed", "Hue Shift", "Wisp", "Audio Amount", "Brightness"}, "Density", 10.0f},
        {179, 96, "MarbleFlow", true, {"Speed", "Scale", "Warp", "Hue Shift", "Brightness"}, {"Speed", "Scale", "Warp", "Hue Shift", "Brightness"}, "Scale", 4.0f},
        {97, 42, "Mist", true, {"Main Color", "Secondary Color"}, {}, "Main Color", -1.0f},
        {93, 40, "MotionBlurTexture", true, {"texture"}, {}, "", 0.0f},
        {20, 10, "", true, {"Background Color", "Alpha", "Height Scale", "Y Translate", "Crinkle", "Stretch", "Slide", "Angle", "Z Distance", "Mountain Color", "Valley Color", "Fade"}, {"Height Scale", "Y Translate", "Crinkle", "Stretch", "Slide", "Angle", "Z Distance", "Fade"}, "Height Scale", 1.5f},
        {114, 57, "Octagrams", true, {}, {}, "", 0.0f},
        {29, 8, "", true, {"Enable Background"}, {}, "Enable Background", 1.0f},
        {113, 56, "Perplexion", true, {"Speed", "Alpha", "Beta", "Gamma"}, {"Speed", "Alpha", "Beta", "Gamma"}, "Alpha", 4.0f},
        {134, 68, "PixelAudioParty", true, {"amount"}, {"amount"}, "amount", 0.0f},
        {43, 2, "", true, {"Alpha", "Gamma", "Delta"}, {"Alpha", "Gamma", "Delta"}, "Gamma", 4.0f},
        {121, 62, "Plasmor", true, {"Beta", "Gamma"}, {"Beta", "Gamma"}, "Beta", 1.0f},
        {36, 5, "", true, {"Rotation Angle", "Pattern Density", "Time Scale"}, {"Rotation Angle", "Pattern Density", "Time Scale"}, "Pattern Density", 25.0f},
        {81, 33, "Reflector", true, {"Rotation Speed", "Zoom", "Inner Sphere", "Refraction", "Bounces", "Symmetry"}, {"Rotation Speed", "Zoom", "Inner Sphere", "Refraction"}, "Symmetry", 5.0f},
        {15, 17, "", true, {"Ring Size", "Ring Count"}, {"Ring Size"}, "Ring Size", 1.0f},
        {183, 98, "RisoColumns", true, {"Speed", "Columns", "Color Folds", "Grain Amount", "Color Shift"}, {"Speed", "Columns", "Color Folds", "Grain Amount", "Color Shift"}, "Columns", 9.0f},
        {23, 9, "", true, {}, {}, "", 0.0f},
        {177, 94, "Silk", true, {"Speed", "Scale", "Flow", "Hue Shift", "Sheen", "Brightness"}, {"Speed", "Scale", "Flow", "Hue Shift", "Sheen", "Brightness"}, "Scale", 4.0f},
        {126, 65, "SimpleBars", true, {"Vertical", "Bar Count", "Bar Width", "Bar Spacing", "FillColor"}, {"Bar Count", "Bar Width", "Bar Spacing"}, "Bar Count", 3.0f},
        {123, 64, "SimpleShape", false, {"Shape", "Scale", "X Position", "Y Position", "FillColor", "Background Color", "StrokeColor", "Stroke Width", "Rotate", "Auto-Rotate"}, {"Y Position", "X Position", "Stroke Width", "Rotate", "Auto-Rotate"}, "Shape", 2.0f},
        {66, 28, "", true, {"radius", "colorFactor"}, {"radius", "colorFactor"}, "radius", 1.8f},
        {107, 50, "SpaceRings", true, {"Particle Size", "Ring Count", "Color Variation"}, {"Particle Size", "Ring Count", "Color Variation"}, "Ring Count", 9.0f},
        {127, 66, "Spiral", true, {"Speed", "Size"}, {"Speed", "Size"}, "Size", 7.0f},
        {67, 29, "", true, {"X", "Y", "Size"}, {"X", "Y", "Size"}, "X", 0.5f},
        {146, 77, "Synthfly", true, {"Plane Distance", "Max Planes", "Fade Start", "Alpha Cutoff", "Octave Scale", "Frequency Scale", "Channel Height", "Sun Scale"}, {"Plane Distance", "Max Planes", "Fade Start", "Alpha Cutoff", "Octave Scale", "Frequency Scale", "Channel Height", "Sun Scale"}, "Sun Scale", 45.0f},
        {141, 74, "Synthwave", true, {}, {}, "", 0.0f},
        {37, 4, "Tissue", true, {"Modulation Speed", "Distortion Amount", "Wave Intensity", "Cycles"}, {"Modulation Speed", "Distortion Amount", "Wave Intensity"}, "Cycles", 60.0f},
        {32, 6, "", true, {"Speed", "Scale"}, {"Speed", "Scale"}, "Scale", 3.0f},
        {85, 37, "TwistedTrip", true, {"Speed", "Pattern Density", "Twist Amount", "Color Shift", "Pattern Scale"}, {"Speed", "Pattern Density", "Twist Amount", "Color Shift", "Pattern Scale"}, "Pattern Density", 1.8f},
        {57, 25, "", true, {"Color", "Layer Count", "Net Speed", "Sparkle Intensity", "Line Thickness", "Net Rotation", "Glow Strength", "Color Mode", "Pulse Frequency", "Net Scale", "Edge Fade"}, {}, "Layer Count", 10.0f},
        {84, 36, "TwistedCubes", true, {"Spacing", "Shape"}, {"Spacing", "Shape"}, "Spacing", 0.05f},
        {47, 22, "", true, {"Amount", "Noise Scale", "Warp Speed", "Color Offset", "Complexity", "Direction X", "Direction Y", "Colormap Type", "Edge Softness"}, {"Amount", "Noise Scale", "Warp Speed", "Color Offset", "Complexity", "Direction X", "Direction Y", "Edge Softness"}, "Colormap Type", 3.0f},
        {82, 34, "Warpspeed", true, {"Speed", "Twist", "Tunnel Depth", "Noise Scale", "Contrast", "Center Glow", "Brightness", "Background Color", "Star Color"}, {"Speed", "Twist", "Tunnel Depth", "Noise Scale", "Contrast", "Center Glow", "Brightness"}, "Star Color", -1.0f},
    };
    return cases;
}

// The number is added to the name so that a failing trace can be matched to its row, which is
// written with the number alone.
std::string caseName(const SceneCase& c) {
    return shaderTypeName(c.type) + " (" + std::to_string(c.type) + ")";
}

// Settings whose constructors do not apply the JSON they are given.
bool appliesItsJson(ShaderType type) {
    // True for a class that restores itself from the JSON at construction. For the four types
    // named here SavedSettingsLoadIntoANewNode first expects untouched defaults, then calls load
    // itself.
    return type != 29 && type != 36 && type != 15 && type != 23;
}

// The classes whose picture does not move with the global time, and those on the kit's clock.
bool isStill(ShaderType type) {
    // For these types the rendering test leaves out its check that two moments differ. They must
    // still draw a picture that isn't constant and react to their main Parameter.
    return type == 50 || type == 126 || type == 123;
}
// Setting the global time doesn't move these classes, so the rendering test has to let real time
// pass between its two pictures.
bool runsOnTheKitClock(ShaderType type) {
    return type == 97 || type == 134;
}

class SceneGeneratorTest : public EffectGlTest {};

// ---------------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------------

TEST_F(SceneGeneratorTest, BothFactoriesMakeEachClassWithItsTypeProgramAndListsInOrder) {
    // Each row is built twice, once by type and once by generator index, so a class registered in
    // just one of the factories, or under the wrong number, fails here.
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(caseName(c));
        // A bare number holds no "param" or "osc" object, so there are no saved values to apply
        // and the class shows its own defaults.
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), c.type);
        // With an empty settingsName the expected name depends on who made the node: this factory
        // passes the type's name, while makeGenerator, checked further down, passes the source
        // type's name.
        EXPECT_EQ(effect->settings()->name, *c.settingsName ? std::string(c.settingsName) : shaderTypeName(c.type));
        if (c.hasProgram) { EXPECT_TRUE(effect->program->isLoaded()); }
        const Settings& settings = *effect->settings();
        // A fatal check, because the loop below indexes both lists by the same i and would run
        // past the shorter one. The oscillator lists are guarded in the same way.
        ASSERT_EQ(settings.parameters.size(), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i) {
            const Parameter& p = *settings.parameters[i];
            EXPECT_EQ(p.name, c.labels[i]);
            // Compares the value with the class's own default rather than with a number from the
            // table, so it catches a constructor that sets one without the other. The actual
            // default numbers are spot-checked in the next test.
            EXPECT_FLOAT_EQ(p.value, p.defaultValue) << p.name;
        }
        ASSERT_EQ(settings.oscillators.size(), c.oscillatorTargets.size());
        for (size_t i = 0; i < c.oscillatorTargets.size(); ++i) {
            EXPECT_EQ(settings.oscillators[i]->target->name, c.oscillatorTargets[i]);
            // A new node must stand still until somebody switches an oscillator on; an oscillator
            // enabled from the start would move its parameter away from the default.
            EXPECT_FALSE(settings.oscillators[i]->enabled->boolValue);
        }

        auto generator = makeGenerator(c.index);
        ASSERT_TRUE(generator);
        EXPECT_EQ(generator->type(), c.type);
        EXPECT_EQ(shaderTypeForSourceType(c.index), c.type);
        EXPECT_EQ(generator->settings()->name,
                  *c.settingsName ? std::string(c.settingsName) : shaderSourceTypeName(c.index));
    }
}

TEST_F(SceneGeneratorTest, DefaultsOutsideTheUsualRowsAreThoseOfTheClasses) {
    // The cast is unchecked, so pass it only effects whose settings derive from TableSettings. The
    // result refers into the effect: with a temporary from makeEffect it is good until the end of
    // that statement, which is enough for one comparison but not for keeping the reference.
    auto table = [](const std::shared_ptr<Shader>& effect) -> TableSettings& {
        return static_cast<TableSettings&>(*effect->settings());
    };
    using C = std::array<float, 4>;
    auto cyberRun = makeEffect(72, "id", nlohmann::json(0));
    // The parentheses around C{...} are needed: the preprocessor doesn't treat braces as grouping,
    // so the commas inside would otherwise split the macro's arguments.
    EXPECT_EQ(table(cyberRun).color("Color"), (C{1, 0.5f, 1, 1}));
    EXPECT_FLOAT_EQ(table(cyberRun).parameter("Color").min, -1.0f);
    EXPECT_EQ(table(makeEffect(69, "id", nlohmann::json(0))).color("Fresnel"), (C{0, 0, 0, 1}));
    EXPECT_EQ(table(makeEffect(97, "id", nlohmann::json(0))).color("Secondary Color"), (C{0.1f, 0.1f, 0.2f, 0}));
    auto mountains = makeEffect(20, "id", nlohmann::json(0));
    EXPECT_FLOAT_EQ(table(mountains).value("Slide"), -0.1f);
    EXPECT_EQ(table(mountains).color("Mountain Color"), (C{1, 1, 1, 1}));
    EXPECT_EQ(table(mountains).color("Background Color"), (C{0, 0, 0, 1}));
    EXPECT_EQ(table(makeEffect(50, "id", nlohmann::json(0))).color("Color"), (C{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(table(makeEffect(126, "id", nlohmann::json(0))).color("FillColor"), (C{0.1f, 0.5f, 0.2f, 1}));
    auto shape = makeEffect(123, "id", nlohmann::json(0));
    EXPECT_EQ(table(shape).color("StrokeColor"), (C{1, 0.5f, 0, 1}));
    EXPECT_EQ(table(shape).color("FillColor"), (C{0, 0, 0, 1}));
    auto warpspeed = makeEffect(82, "id", nlohmann::json(0));
    EXPECT_EQ(table(warpspeed).color("Star Color"), (C{1, 1, 1, 1}));
    auto vertex = makeEffect(57, "id", nlohmann::json(0));
    // Here "Color" is a plain number with a range up to 2, unlike the parameters of the same label
    // in types 50 and 72, which hold four channels. The label alone doesn't tell which kind it is.
    EXPECT_FLOAT_EQ(table(vertex).value("Color"), 1.0f);
    EXPECT_FLOAT_EQ(table(vertex).parameter("Color").max, 2.0f);
    EXPECT_EQ(table(makeEffect(47, "id", nlohmann::json(0))).parameter("Colormap Type").options,
              (std::vector<std::string>{"Default", "Rainbow", "Gray", "Fire"}));
    EXPECT_EQ(makeEffect(37, "id", nlohmann::json(0))->settings()->name, "Tissue");
    // Int parameters with and without oscillators.
    for (auto [type, label, oscillates] : std::vector<std::tuple<ShaderType, const char*, bool>>{
             {69, "Max Steps", true}, {153, "Blob Count", true}, {174, "Layer Count", false},
             {176, "Steps", false}, {107, "Ring Count", true}, {126, "Bar Count", true}}) {
        // Type 174's "Layer Count" and 176's "Steps" are integers left out of their oscillator
        // lists, while the other four can be driven. The six rows pin both sides of that choice.
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        const Parameter& p = table(effect).parameter(label);
        EXPECT_EQ(p.type, ParameterType_Int) << label;
        bool found = false;
        // Compares addresses, not names, so an oscillator that holds a separate parameter with the
        // same label doesn't count as driving this one.
        for (const auto& osc : effect->settings()->oscillators) found = found || osc->target.get() == &p;
        EXPECT_EQ(found, oscillates) << label;
    }
    // Members outside the lists keep their defaults whatever a file holds.
    const nlohmann::json foreign = {{"param",
                                     {{"Main Color", {{"value", 0.0}, {"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}}},
                                      {"Palette", {{"value", 5}}},
                                      {"Color Cycle", {{"value", 0.0}, {"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}}},
                                      {"Color", {{"value", 0.0}, {"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}}}}},
                                    {"osc", nlohmann::json::object()}};
    // The saved green and the palette number 5 use labels that this class doesn't list. If the
    // members were matched by name anyway, the checks below would see green instead of white and
    // black.
    auto spiral = makeEffect(127, "id", foreign);
    EXPECT_EQ(*std::static_pointer_cast<SpiralShader>(spiral)->typedSettings->mainColor->color, (C{1, 1, 1, 1}));
    EXPECT_EQ(*std::static_pointer_cast<SpiralShader>(spiral)->typedSettings->secondaryColor->color, (C{0, 0, 0, 1}));
    auto rings = makeEffect(96, "id", foreign);
    EXPECT_EQ(std::static_pointer_cast<WelcomeRingsShader>(rings)->typedSettings->palette->intValue, 0);
    auto psycurves = makeEffect(36, "id", foreign);
    // This class ignores the JSON given at construction, so without the explicit load the file
    // would never be applied and the check below would pass without testing anything. The same
    // holds for type 15 a few lines on.
    psycurves->settings()->load(foreign);
    EXPECT_EQ(*std::static_pointer_cast<PsycurvesShader>(psycurves)->typedSettings->colorCycle->color, (C{1, 1, 1, 1}));
    auto yellow = makeEffect(15, "id", foreign);
    yellow->settings()->load(foreign);
    EXPECT_EQ(*std::static_pointer_cast<RingsShader>(yellow)->typedSettings->color->color, (C{1, 1, 0, 1}));
    // The pair shows that saving walks the same lists as loading: a listed label is written, and a
    // member outside the lists is left out.
    EXPECT_TRUE(spiral->settings()->serialize()["param"].contains("Speed"));
    EXPECT_FALSE(spiral->settings()->serialize()["param"].contains("Main Color"));
    // Simple Shape's "Scale" oscillator is in no list: a saved entry for it finds nothing.
    auto simple = makeEffect(123, "id", nlohmann::json(0));
    // The member exists although the table's oscillator targets for type 123 have no "Scale". The
    // parameter itself is listed and saved; only its oscillator stays out of the file.
    EXPECT_TRUE(std::static_pointer_cast<SimpleShapeShader>(simple)->typedSettings->scaleOscillator);
    EXPECT_FALSE(simple->settings()->serialize()["osc"].contains("Scale"));
    // Empty lists still write their two objects.
    const nlohmann::json synthwave = makeEffect(141, "id", nlohmann::json(0))->settings()->serialize();
    // The JSON object is const, so looking up a key can't create it. Both keys therefore have to
    // be in the saved settings before their emptiness can be asked for.
    EXPECT_TRUE(synthwave["param"].empty());
    EXPECT_TRUE(synthwave["osc"].empty());
    EXPECT_TRUE(vertex->settings()->serialize()["osc"].empty());
}

TEST_F(SceneGeneratorTest, SavedSettingsLoadIntoANewNode) {
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(caseName(c));
        // The round trip goes through serialize and a second node instead of loading back into the
        // first, where values that were never restored would still look right.
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        Settings& settings = *effect->settings();
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            Parameter& p = *settings.parameters[i];
            // Colours need their four channels set, since a single number wouldn't exercise them.
            // Numbers take 40 percent of their range at even positions and the maximum at odd
            // ones: for a range of 0 to 10 that is 4, then 10. Neighbouring parameters thus sit at
            // different points of their ranges, and the maximum shows that the end of a range
            // survives loading.
            if (p.type == ParameterType_Color)
                p.setColor(0.25f, 0.5f, 0.75f, 1.0f);
            else
                p.setValue(p.min + (p.max - p.min) * (i % 2 ? 1.0f : 0.4f));
        }
        // Only the last oscillator is switched on. Reaching it takes a load that gets through the
        // whole list, and its flag is read back at the end of the loop.
        if (!settings.oscillators.empty()) settings.oscillators.back()->enabled->setBoolValue(true);
        const nlohmann::json saved = settings.serialize();
        auto restored = makeEffect(c.type, "id2", saved);
        // These apply a saved file only when the caller loads it after construction.
        if (!appliesItsJson(c.type)) {
            // Proves that the constructor really left the file alone. If one of these classes
            // starts to apply its JSON, this check fails and the type should leave
            // appliesItsJson's list.
            for (size_t i = 0; i < restored->settings()->parameters.size(); ++i)
                EXPECT_FLOAT_EQ(restored->settings()->parameters[i]->value,
                                restored->settings()->parameters[i]->defaultValue);
            restored->settings()->load(saved);
        }
        const Settings& again = *restored->settings();
        ASSERT_EQ(again.parameters.size(), settings.parameters.size());
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            EXPECT_FLOAT_EQ(again.parameters[i]->value, settings.parameters[i]->value) << again.parameters[i]->name;
            // The colour is compared for each parameter, numeric ones included, so loading must
            // not disturb the channels of a parameter that isn't a colour.
            EXPECT_EQ(*again.parameters[i]->color, *settings.parameters[i]->color) << again.parameters[i]->name;
        }
        if (!settings.oscillators.empty()) { EXPECT_TRUE(again.oscillators.back()->enabled->boolValue); }
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------------------------

struct Frame {
    // Four floats per pixel, unclamped. The finite check and the difference measure work on these,
    // because rounding to bytes would hide small movements and values that aren't finite.
    std::vector<float> rgba;
    // The same pixels in 0 to 255, used for the constant-picture check and for the contact sheets.
    std::vector<uint8_t> bytes;
};

// A frame from `input` into a float canvas.
Frame shadeFrame(Shader& effect, const std::shared_ptr<ofFbo>& input) {
    // Each call gets its own canvas, cleared to transparent, so nothing of an earlier frame shows
    // through. An effect that needs its past must keep it itself. The 32-bit float format lets
    // NaN, infinity and values above 1 reach the checks.
    auto output = std::make_shared<ofFbo>();
    output->allocate(input->getWidth(), input->getHeight(), GL_RGBA32F);
    output->begin();
    ofClear(0, 0, 0, 0);
    output->end();
    effect.shade(input, output);
    Frame f;
    EXPECT_TRUE(output->readToPixels(f.rgba));
    f.bytes.resize(f.rgba.size());
    // Clamps first, since a float above 1 would not fit in a byte, then rounds to the nearest by
    // adding one half: 0.5 gives 127.5 + 0.5 = 128, and 1.7 is held at 255.
    for (size_t i = 0; i < f.rgba.size(); ++i)
        f.bytes[i] = static_cast<uint8_t>(std::clamp(f.rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    return f;
}

// The mean absolute difference over all channels, alpha included. Both frames must have the same
// size, because the loop takes its length from `a` alone, and they must not be empty. At 320 by
// 180 there are 230400 values, so a mean of 1e-4 is a total change of about 23 spread over the
// picture.
double meanDifference(const Frame& a, const Frame& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::fabs(a.rgba[i] - b.rgba[i]);
    return sum / static_cast<double>(a.rgba.size());
}

// A gradient input: Color Overlay shows it through its colour.
std::shared_ptr<ofFbo> gradientFrame(int width, int height) {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(width, height, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 255);
    // Stripes 8 pixels wide, red rising as blue falls, in integer arithmetic. At width 320 the
    // first stripe is (0, 80, 255) and the last, at x = 312, is (248, 80, 7).
    for (int x = 0; x < width; x += 8) {
        ofSetColor(x * 255 / width, 80, 255 - x * 255 / width, 255);
        ofDrawRectangle(static_cast<float>(x), 0.0f, 8.0f, static_cast<float>(height));
    }
    fbo->end();
    // The drawing colour is shared state and outlives this canvas. Left at the last stripe's
    // colour it could tint whatever is drawn next, so it goes back to white.
    ofSetColor(255, 255, 255, 255);
    return fbo;
}

// Runs frames at 30 per second from global time `from`; returns the last.
Frame run(Shader& effect, const std::shared_ptr<ofFbo>& input, float from, int frames) {
    // The time is global and stays at the last frame's value after the call. Frame i is drawn at
    // from + i / 30, so 4 frames from 2.0 end at 2.1. Every frame is shaded, not just the last,
    // because classes with a clock of their own advance only when drawn. Zero frames would return
    // an empty Frame.
    Frame last;
    for (int i = 0; i < frames; ++i) {
        TimeParameters::instance().time->setValue(from + static_cast<float>(i) / 30.0f);
        last = shadeFrame(effect, input);
    }
    return last;
}

// Every class draws finite, varied pixels that move with time and change with its main Parameter;
// each picture goes to a labelled contact sheet.
TEST_F(SceneGeneratorTest, EachClassDrawsAMovingPictureThatFollowsItsMainParameter) {
    auto input = gradientFrame(320, 180);
    ContactSheet sheet(6, 320, 180);
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        // This picture is taken at 2.1 and the next at 2.2 + 11/30, about 2.57. The second run
        // starts close to the end of the first, so a class with its own clock sees a small step
        // there and not a jump it would ignore.
        const Frame first = run(*effect, input, 2.0f, 4);
        // Real time has to pass for these classes, since setting the global time alone leaves them
        // where they were. A quarter of a second gives them room to move past the threshold below.
        if (runsOnTheKitClock(c.type)) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const Frame later = run(*effect, input, 2.2f, 12);
        EXPECT_TRUE(std::all_of(later.rgba.begin(), later.rgba.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_FALSE((Pixels{320, 180, later.bytes}.isConstant()));
        // The threshold is low because some pictures change slowly or only in places; it just has
        // to separate movement from an identical frame.
        if (!isStill(c.type)) { EXPECT_GT(meanDifference(first, later), 1e-4) << "still in time"; }
        // Added before the early exit below, so classes without a main Parameter also appear on
        // the sheet.
        sheet.add(later.bytes, shaderTypeName(c.type));
        if (!*c.mainLabel) continue;
        // The parameter is changed on the effect that has already been drawn, which also shows
        // that a value is read anew for each frame and not only at construction.
        auto& settings = static_cast<TableSettings&>(*effect->settings());
        if (c.mainValue < 0.0f)
            settings.parameter(c.mainLabel).setColor(0.2f, 0.9f, 0.3f, 1.0f);
        else
            settings.parameter(c.mainLabel).setValue(c.mainValue);
        // One frame at 2.6. The reference below reaches the same global time from 2.2 with 13
        // frames, since 2.2 + 12/30 = 2.6, but on a fresh effect at its defaults. Comparing with
        // `later` instead would let ordinary movement pass for the parameter's influence.
        const Frame changed = run(*effect, input, 2.6f, 1);
        auto fresh = makeEffect(c.type, "id", nlohmann::json(0));
        const Frame reference = run(*fresh, input, 2.2f, 13);
        EXPECT_GT(meanDifference(reference, changed), 1e-3) << c.mainLabel << " changes nothing";
    }
    sheet.save("scene-generators.png");
}

// ---------------------------------------------------------------------------------------------
// Own clocks and bindings
// ---------------------------------------------------------------------------------------------

float clockOf(Shader& effect) {
    // The clock is a member of each concrete class, with no common accessor used here, so the
    // types are tried in turn. A further class with its own clock needs a line here and its type
    // in the test below. With no match the test is marked as failed, and the returned NaN equals
    // nothing it could be compared with.
    if (auto* e = dynamic_cast<IridescentShader*>(&effect)) return e->animationTime;
    if (auto* e = dynamic_cast<MarbleFlowShader*>(&effect)) return e->animationTime;
    if (auto* e = dynamic_cast<RisoColumnsShader*>(&effect)) return e->animationTime;
    if (auto* e = dynamic_cast<SilkShader*>(&effect)) return e->animationTime;
    ADD_FAILURE() << "no own clock";
    return NAN;
}

// The phase after frames at `times`, "Speed" at `speed`.
float clockAfter(ShaderType type, const std::vector<float>& times, float speed) {
    // A new effect for each call, so that no clock carries over between the cases. The canvases
    // are only 4 by 4 because the picture doesn't matter; shading is simply what makes the clock
    // advance.
    auto effect = makeEffect(type, "id", nlohmann::json(0));
    static_cast<TableSettings&>(*effect->settings()).parameter("Speed").setValue(speed);
    auto input = std::make_shared<ofFbo>();
    input->allocate(4, 4, GL_RGBA);
    auto output = std::make_shared<ofFbo>();
    output->allocate(4, 4, GL_RGBA);
    for (float t : times) {
        TimeParameters::instance().time->setValue(t);
        effect->shade(input, output);
    }
    return clockOf(*effect);
}

TEST_F(SceneGeneratorTest, OwnClocksAdvanceBySpeedAndIgnoreJumpsAndReverses) {
    for (ShaderType type : {174, 179, 183, 177}) {
        SCOPED_TRACE(shaderTypeName(type));
        EXPECT_FLOAT_EQ(clockAfter(type, {5.0f}, 1.0f), 0.0f);  // the first frame only records
        // The first frame at 5.0 adds nothing and the two steps of 0.1 add up to 0.2. A tolerance
        // is needed because 5.1 - 5.0 isn't exactly 0.1 in float.
        EXPECT_NEAR(clockAfter(type, {5.0f, 5.1f, 5.2f}, 1.0f), 0.2f, 1e-5f);
        // Speed scales each step as it is added: 2 × 0.1 twice gives 0.4.
        EXPECT_NEAR(clockAfter(type, {5.0f, 5.1f, 5.2f}, 2.0f), 0.4f, 1e-5f);
        EXPECT_FLOAT_EQ(clockAfter(type, {5.0f, 5.0f, 5.0f}, 1.0f), 0.0f);  // frozen
        // The steps are 0.1, 3.9 and 0.1, and the middle one is dropped. The frame at 9.0 must
        // still be recorded as the new starting point; otherwise 9.1 would be measured from 5.1,
        // dropped as another jump, and the result would be 0.1.
        EXPECT_NEAR(clockAfter(type, {5.0f, 5.1f, 9.0f, 9.1f}, 1.0f), 0.2f, 1e-5f);  // a jump adds nothing
        EXPECT_NEAR(clockAfter(type, {5.0f, 5.1f, 3.0f, 3.1f}, 1.0f), 0.2f, 1e-5f);  // nor a reverse
        // At speed 0 the phase stays where it is, although the global time moves on.
        EXPECT_FLOAT_EQ(clockAfter(type, {5.0f, 5.1f, 5.2f}, 0.0f), 0.0f);
    }
}

// Programs that show one uniform as a colour: the computed bindings reach the program as given.
TEST_F(SceneGeneratorTest, ComputedUniformsReachTheirPrograms) {
    struct Probe {
        ShaderType type;
        const char* program;
        const char* declarations;
        // Scales the uniforms into 0 to 1 so that each can be read from one colour channel.
        // Anything outside that range is cut off in the 8-bit result, so a full 255 proves only a
        // value of at least 1.
        const char* expression;
        const char* settings;
        // The expression's result times 255, rounded; isNear leaves some room for the rounding.
        Rgba expected;
    };
    // Some rows check a conversion, others a default. In the Iridescent row 180 degrees arrive as
    // pi, so the red channel is 0.5, or 128, and a layer count of 10 gives 10/40, or 64. In the
    // Vertex row a "Net Speed" of 2 arrives as 0.2, which is 51. In the Spiral row a "Speed" of 0
    // holds the time uniform at 0, leaving the added 0.5, while the speed uniform still reads
    // full.
    const std::vector<Probe> probes = {
        {127, "Spiral", "uniform float time; uniform float speed;", "vec4(time + 0.5, speed, 0.0, 1.0)",
         R"({"Speed": {"value": 0}})", {128, 255, 0, 255}},
        {67, "SwirlingSoul", "uniform vec2 center;", "vec4(center / 2.0, 0.0, 1.0)", "{}", {128, 128, 0, 255}},
        {57, "Vertex", "uniform float netSpeed; uniform int colorMode;",
         "vec4(netSpeed, float(colorMode) / 2.0, 0.0, 1.0)", R"({"Net Speed": {"value": 2}, "Color Mode": {"value": 2}})",
         {51, 255, 0, 255}},
        {174, "Iridescent", "uniform float angle; uniform float layerCount;",
         "vec4(angle / 3.14159265 * 0.5, layerCount / 40.0, 0.0, 1.0)", R"({"Angle": {"value": 180}})",
         {128, 64, 0, 255}},
        {20, "Mountains", "uniform vec4 color; uniform float rotateZ;", "vec4(color.rgb, 1.0) + vec4(rotateZ * -1.0, 0.0, 0.0, 0.0) + vec4(0.0, 0.0, color.a * 0.5, 0.0)",
         R"({"Alpha": {"value": 1}})", {26, 0, 128, 255}},
        {50, "SolidColor", "uniform vec4 color; uniform float colorMix; uniform int colorTransparentPixels;",
         "vec4(color.a, colorMix, float(colorTransparentPixels), 1.0)", R"({"Alpha": {"value": 0.5}})", {128, 128, 0, 255}},
        {81, "Reflector", "uniform int max_bounces; uniform int poly_type; uniform float poly_zoom;",
         "vec4(float(max_bounces) / 10.0, float(poly_type) / 5.0, poly_zoom / 6.0, 1.0)", "{}", {153, 153, 85, 255}},
        {96, "WelcomeRings", "uniform int palette; uniform float cycles;", "vec4(float(palette), cycles / 8.0, 0.0, 1.0)",
         "{}", {0, 128, 0, 255}},
        {47, "Warp", "uniform vec2 direction; uniform int colormapType;",
         "vec4(direction + 0.5, float(colormapType) / 3.0, 1.0)",
         R"({"Direction X": {"value": 0.5}, "Colormap Type": {"value": 3}})", {255, 128, 255, 255}},
    };
    // From here on shaders are looked up in a temporary folder, so the probes take the place of
    // the real programs under the same names.
    useTemporaryData();
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.program);
        // Both files have to be written before makeEffect, because the program is loaded during
        // construction, as the check right after it relies on.
        write(std::string("shaders/") + probe.program + ".vert", testVert);
        write(std::string("shaders/") + probe.program + ".frag", probeFrag(probe.declarations, probe.expression));
        const nlohmann::json saved = {{"param", nlohmann::json::parse(probe.settings)}, {"osc", nlohmann::json::object()}};
        auto effect = makeEffect(probe.type, "id", saved);
        ASSERT_TRUE(effect->program->isLoaded());
        // Any time other than zero will do: the Spiral row expects its time uniform to be 0, which
        // would prove nothing if the global time were 0 too.
        setTime(7.0f);
        const Rgba pixel = readPixels(*render(*effect, solidFrame({0, 0, 0, 255}, 8, 8))).centre();
        EXPECT_TRUE(isNear(pixel, probe.expected)) << describe(pixel);
    }
    // Psycurves turns its degrees into radians; it does not apply the JSON itself.
    write("shaders/Psycurves.vert", testVert);
    write("shaders/Psycurves.frag",
          probeFrag("uniform float rotationAngle; uniform vec3 colorCycle;", "vec4(rotationAngle / 6.2831853, colorCycle.b, 0.0, 1.0)"));
    auto psycurves = makeEffect(36, "id", nlohmann::json(0));
    // Set on the parameter directly because of the ignored JSON. 180 degrees is pi, and pi /
    // 6.2831853 is 0.5, hence 128 in red; the blue of the white default colour gives 255 in green.
    static_cast<TableSettings&>(*psycurves->settings()).parameter("Rotation Angle").setValue(180.0f);
    EXPECT_TRUE(isNear(readPixels(*render(*psycurves, solidFrame({0, 0, 0, 255}, 8, 8))).centre(), {128, 255, 0, 255}));
}

TEST_F(SceneGeneratorTest, MotionBlurSmearsTheLibrarysBarkTexture) {
    auto effect = makeEffect(93, "id", nlohmann::json(0));
    auto& blur = static_cast<MotionBlurTextureShader&>(*effect);
    // Fatal, since the next line reads through the pointer. It also needs the library's texture to
    // be found in the data folder.
    ASSERT_TRUE(blur.texture);
    EXPECT_EQ(blur.texture->name, "bark1");
    EXPECT_EQ(blur.typedSettings->textureNames, TextureLibrary::instance().textureNamesLedBy("bark1"));
    EXPECT_EQ(blur.typedSettings->textureNames.front(), "bark1") << "option 0 is the starting look";
    // The parameter stores an option's index, so its list and textureNames must have the same
    // order, or a choice would load another texture than the one shown.
    EXPECT_EQ(blur.typedSettings->parameter("texture").options, blur.typedSettings->textureNames);
    // The picture comes from the texture, not from the input.
    auto red = solidFrame({255, 0, 0, 255}, 64, 36);
    const Pixels pixels = readPixels(*render(*effect, red));
    EXPECT_FALSE(pixels.isConstant());
    // The wide tolerance of 40 asks for a centre that is clearly not the red input, rather than
    // one that differs by a little filtering.
    EXPECT_FALSE(isNear(pixels.centre(), {255, 0, 0, 255}, 40));
}

TEST_F(SceneGeneratorTest, IsofractalKeepsACopyInItsOwnCanvas) {
    auto effect = makeEffect(91, "id", nlohmann::json(0));
    auto input = solidFrame({0, 0, 0, 255}, 64, 36);
    auto output = render(*effect, input);
    // The null test comes first so that isAllocated isn't called through an empty pointer, and the
    // check is fatal because the next line reads the canvas.
    ASSERT_TRUE(effect->frame() && effect->frame()->isAllocated());
    // Exact equality of all bytes, without tolerance: the effect's own canvas must hold the very
    // picture it wrote to the output.
    EXPECT_EQ(readPixels(*effect->frame()).rgba, readPixels(*output).rgba);
}

// ---------------------------------------------------------------------------------------------
// The two generators drawn with the kit's shapes
// ---------------------------------------------------------------------------------------------

std::shared_ptr<Shader> withValues(ShaderType type, const nlohmann::json& values) {
    // Works only for classes that apply their JSON at construction, as 123 and 126 do; for a type
    // that appliesItsJson excludes, the values would be ignored silently. Labels that aren't given
    // keep their defaults.
    return makeEffect(type, "id", {{"param", values}, {"osc", nlohmann::json::object()}});
}

TEST_F(SceneGeneratorTest, SimpleBarsLieWhereTheirCountWidthAndSpacingPutThem) {
    // The default FillColor (0.1, 0.5, 0.2) in bytes: 25.5 rounds to 26, 127.5 to 128, and 0.2 is
    // 51.
    const Rgba green{26, 128, 51, 255};
    const Rgba clear{0, 0, 0, 0};
    auto input = solidFrame({0, 0, 0, 255}, 100, 60);
    auto bars = withValues(126, {{"Vertical", {{"value", 1}}}, {"Bar Count", {{"value", 4}}}, {"Bar Width", {{"value", 10}}},
                                 {"Bar Spacing", {{"value", 5}}}});
    Pixels pixels = readPixels(*render(*bars, input));
    // Each bar takes its width plus its spacing, 15 pixels, and the last one keeps its spacing
    // too. Four take 60 of the 100 pixels, so the first starts at (100 - 60) / 2 = 20 and the rest
    // follow 15 apart. The probes at left + 9 and left + 10 fix the width at exactly 10, and the
    // different rows show that a bar runs from top to bottom.
    for (int left : {20, 35, 50, 65}) {
        EXPECT_TRUE(isNear(pixels.at(left, 30), green)) << left << describe(pixels.at(left, 30));
        EXPECT_TRUE(isNear(pixels.at(left + 9, 5), green)) << left;
        EXPECT_TRUE(isNear(pixels.at(left - 1, 30), clear)) << left;
        EXPECT_TRUE(isNear(pixels.at(left + 10, 55), clear)) << left;
    }
    // One horizontal bar starts at the middle row and spans the width.
    auto one = withValues(126, {{"Bar Count", {{"value", 1}}}, {"Bar Width", {{"value", 10}}}});
    // On a canvas 60 high the bar covers rows 30 to 39. Rows 29 and 40 are its clear neighbours,
    // so a shift of one pixel either way fails.
    pixels = readPixels(*render(*one, input));
    EXPECT_TRUE(isNear(pixels.at(0, 30), green));
    EXPECT_TRUE(isNear(pixels.at(99, 39), green));
    EXPECT_TRUE(isNear(pixels.at(50, 29), clear));
    EXPECT_TRUE(isNear(pixels.at(50, 40), clear));
    // A count below 1 draws nothing on the cleared canvas. Below the range, so written as the
    // engine writes (a file's or a person's value would be clamped to 1).
    auto none = withValues(126, nlohmann::json::object());
    static_cast<TableSettings&>(*none->settings()).parameter("Bar Count").setValue(0.5f);
    // Starts as dark grey instead of clear, so the result shows that the class wipes the canvas
    // even when there is no bar to draw.
    auto canvas = solidFrame({9, 9, 9, 255}, 100, 60);
    none->shade(input, canvas);
    EXPECT_TRUE(readPixels(*canvas).isConstant());
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), clear));
}

TEST_F(SceneGeneratorTest, SimpleShapeDrawsItsShapeWithAnOutlineWhereItIsPlaced) {
    // The class's default StrokeColor (1, 0.5, 0) in bytes. The values below don't set a stroke
    // colour, so this default is what the outline shows.
    const Rgba orange{255, 128, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba grey{51, 51, 51, 255};
    auto input = solidFrame({0, 0, 0, 255}, 200, 100);
    const nlohmann::json colours = {{"FillColor", {{"value", 0}, {"r", 0.0}, {"g", 0.0}, {"b", 1.0}, {"a", 1.0}}},
                                    {"Background Color", {{"value", 0}, {"r", 0.2}, {"g", 0.2}, {"b", 0.2}, {"a", 1.0}}}};
    // A square of 50 with an outline of 10 more, centred.
    nlohmann::json values = colours;
    // The object is changed step by step through the rest of the test, so each section keeps
    // whatever the earlier ones set unless it overrides it.
    values["Scale"] = {{"value", 1}};
    Pixels pixels = readPixels(*render(*withValues(123, values), input));
    // On a canvas 200 by 100 the square covers x from 75 to 125. The outline makes it 60 across,
    // from 70 to 130, so 5 pixels show on each side: 76 is fill, 72 outline and 68 background.
    // Vertically the outline's upper strip is rows 20 to 25, which is where row 22 lies.
    EXPECT_TRUE(isNear(pixels.at(100, 50), blue));
    EXPECT_TRUE(isNear(pixels.at(76, 50), blue));
    EXPECT_TRUE(isNear(pixels.at(72, 50), orange)) << describe(pixels.at(72, 50));
    EXPECT_TRUE(isNear(pixels.at(68, 50), grey));
    EXPECT_TRUE(isNear(pixels.at(100, 22), orange));
    // Moved to a quarter of the width: a circle there, nothing at the centre.
    values["X Position"] = {{"value", 0.25}};
    values["Shape"] = {{"value", 2}};
    pixels = readPixels(*render(*withValues(123, values), input));
    EXPECT_TRUE(isNear(pixels.at(50, 50), blue));
    EXPECT_TRUE(isNear(pixels.at(100, 50), grey));
    // The point is 23 × 1.414, about 32.5 pixels from the centre, beyond the radius of 25 and also
    // beyond 30 with the outline. A square would have covered it.
    EXPECT_TRUE(isNear(pixels.at(50 + 23, 50 + 23), grey));  // outside the circle, inside its box
    // A triangle points up: its tip row is narrow, its base row wide.
    values["X Position"] = {{"value", 0.5}};
    values["Shape"] = {{"value", 1}};
    values["Stroke Width"] = {{"value", 0}};
    pixels = readPixels(*render(*withValues(123, values), input));
    // The triangle stands in the same box, from its tip at row 25 to its base at row 75. At row 72
    // it reaches about 23.5 pixels to each side, so x = 78 is inside; at row 30 it reaches only
    // 2.5, so x = 80 is outside while x = 100 is still filled.
    EXPECT_TRUE(isNear(pixels.at(100, 72), blue));
    EXPECT_TRUE(isNear(pixels.at(78, 72), blue));
    EXPECT_TRUE(isNear(pixels.at(80, 30), grey));
    EXPECT_TRUE(isNear(pixels.at(100, 30), blue));
    // Shape 3 shows only the background. Past the range, so written as the engine writes.
    auto noShape = withValues(123, values);
    static_cast<TableSettings&>(*noShape->settings()).parameter("Shape").setValue(3.0f);
    pixels = readPixels(*render(*noShape, input));
    EXPECT_TRUE(pixels.isConstant());
    EXPECT_TRUE(isNear(pixels.centre(), grey));
    // Turned by 45 degrees the square's corner reaches further along the axis.
    values["Shape"] = {{"value", 0}};
    values["Rotate"] = {{"value", 45}};
    pixels = readPixels(*render(*withValues(123, values), input));
    // Half the diagonal is 25 × 1.414, about 35.4, so a point 33 to the left is now inside,
    // although the unturned square ends at 25. The point 20 left and 20 up was inside before and
    // is now outside, since 20 + 20 exceeds 35.4. The stroke width is still 0 from the triangle,
    // so no outline blurs these limits.
    EXPECT_TRUE(isNear(pixels.at(100 - 33, 50), blue));
    EXPECT_TRUE(isNear(pixels.at(100 - 20, 50 - 20), grey));
}

// ---------------------------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------------------------

TEST_F(SceneGeneratorTest, CountsAndSizesOutsideTheirRangesAreClampedBeforeUse) {
    // Type and label of parameters that act as counts, sizes or choices. An unchecked count of 1e9
    // could keep a loop running almost without end, so this test also depends on each draw coming
    // back.
    const std::vector<std::pair<ShaderType, const char*>> counts = {
        {69, "Max Steps"},  {153, "Blob Count"}, {174, "Layer Count"}, {176, "Steps"},   {81, "Bounces"},
        {81, "Symmetry"},   {15, "Ring Count"},  {107, "Ring Count"},  {146, "Max Planes"}, {37, "Cycles"},
        {57, "Layer Count"}, {47, "Complexity"}, {47, "Colormap Type"}, {96, "Cycles"},   {126, "Bar Count"},
        {126, "Bar Width"}, {123, "Scale"},      {123, "Stroke Width"}, {183, "Columns"}, {108, "Line Density"},
    };
    // Far above, far below, and NaN, which needs its own case: every ordered comparison with it is
    // false, so a clamp written as two comparisons can let it through.
    for (float wild : {1e9f, -1e9f, NAN}) {
        for (const auto& [type, label] : counts) {
            SCOPED_TRACE(std::string(label) + " = " + std::to_string(wild));
            auto effect = makeEffect(type, "id", nlohmann::json(0));
            // setValue stores the number without holding it to the range, so the class itself has
            // to limit it when it draws. Values from a file are clamped earlier and wouldn't reach
            // that code.
            static_cast<TableSettings&>(*effect->settings()).parameter(label).setValue(wild);
            auto output = std::make_shared<ofFbo>();
            // A float canvas again, because an 8-bit one can't hold NaN or infinity and the check
            // below would pass whatever was drawn.
            output->allocate(32, 18, GL_RGBA32F);
            setTime(3.0f);
            effect->shade(solidFrame({0, 0, 0, 255}, 32, 18), output);
            std::vector<float> rgba;
            ASSERT_TRUE(output->readToPixels(rgba));
            EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](float v) { return std::isfinite(v); }));
        }
    }
}

TEST_F(SceneGeneratorTest, AMissingProgramOrTextureLogsAndDrawsATransparentFrame) {
    // The temporary folder starts without shader files, so each program load in the loop fails.
    useTemporaryData();
    for (const SceneCase& c : sceneCases()) {
        if (!c.hasProgram || c.type == 126) continue;  // Simple Bars draws without its program
        SCOPED_TRACE(caseName(c));
        std::shared_ptr<Shader> effect;
        // The output is captured around construction because that is when the load fails and the
        // message is printed. The effect must still be made: a missing file costs the picture, not
        // the node.
        const std::string log = captureStdout([&] { effect = makeEffect(c.type, "id", nlohmann::json(0)); });
        EXPECT_NE(log.find("Could not load shader program"), std::string::npos) << log;
        ASSERT_TRUE(effect);
        // The canvas starts red and the input is green, so a transparent centre shows that the old
        // content was wiped and that the input wasn't passed through.
        auto canvas = solidFrame({200, 10, 10, 255}, 16, 16);
        effect->shade(solidFrame({0, 200, 0, 255}, 16, 16), canvas);
        EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {0, 0, 0, 0})) << describe(readPixels(*canvas).centre());
    }
    // Motion Blur without its texture, its program present.
    auto effect = makeEffect(93, "id", nlohmann::json(0));
    auto& blur = static_cast<MotionBlurTextureShader&>(*effect);
    // The effect was made before this file existed, so its program failed to load. After the copy,
    // setup() loads it again, which leaves the texture as the only thing missing.
    copyProgram("MotionBlurTexture");
    effect->setup();
    ASSERT_TRUE(effect->program->isLoaded());
    // Drops the texture explicitly, so the case doesn't depend on whether the library found one in
    // the temporary folder.
    blur.texture.reset();
    auto canvas = solidFrame({200, 10, 10, 255}, 16, 16);
    effect->shade(solidFrame({0, 200, 0, 255}, 16, 16), canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).centre(), {0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Every generator index there is, on one sheet
// ---------------------------------------------------------------------------------------------

TEST_F(SceneGeneratorTest, EveryGeneratorIndexOnOneSheet) {
    auto input = gradientFrame(320, 180);
    ContactSheet sheet(8, 320, 180);
    int made = 0;
    // Walks the whole index range instead of the table, so generators with no row above are drawn
    // too. An index without a class gives a null effect and is skipped, and those gaps are not
    // failures.
    for (ShaderSourceType index = 0; index <= 104; ++index) {
        const std::string name = shaderSourceTypeName(index);
        auto effect = makeGenerator(index);
        if (!effect) continue;
        ++made;
        // Six frames from 2.0, so that classes that build their picture up over several frames or
        // run their own clock have something to show. Nothing is asserted about the picture here;
        // that is left to the sheet.
        const Frame frame = run(*effect, input, 2.0f, 6);
        sheet.add(frame.bytes, std::to_string(index) + " " + name);
    }
    // A lower bound of 72, the 45 rows of the table plus 27 others, so new generators don't break
    // it but a class lost from the factory, with none added, can.
    EXPECT_GE(made, 45 + 27);  // these and the generators built before them
    sheet.save("generator-indices.png");
}

}  // namespace
}  // namespace halcyra::test
