// The generators Cloudy Shapes to Gemfield, as a table: one GL context for the whole program; each
// property loops over every class. Flocking's simulation, Full House's strands, DirtyPlasma's
// texture and the own clocks have their own cases below.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "engine/effects/generators/CoreShader.h"
#include "engine/effects/generators/DirtyPlasmaShader.h"
#include "engine/effects/generators/FerroShader.h"
#include "engine/effects/generators/FlockingShader.h"
#include "engine/effects/generators/FullHouseShader.h"
#include "engine/effects/generators/GemfieldShader.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/effects/generators/TableSettings.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofTexture.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Oscillator.h"
#include "tests/effects/generators/ContactSheet.h"
#include "tests/effects/generators/EffectTestSupport.h"
#include "tests/effects/generators/SyntheticAudio.h"

namespace halcyra::test {
namespace {

// The time source a class's picture follows. It decides which checks apply: Elapsed rows get a
// real sleep between two renders, Global rows must repeat their picture when global time is
// frozen, unless they read audio, and Own and None rows are left out of that frozen-time test.
enum class Clock { Global, Elapsed, Own, None };

// One row of the table. Rows are filled by position, so a field inserted in the middle shifts the
// values of every row after it. Only the last two fields have defaults, and a row may leave those
// off.
struct GeneratorCase {
    // The number makeEffect takes. The index below belongs to makeGenerator's separate numbering,
    // and shaderTypeForSourceType must turn it back into this type.
    ShaderType type;
    ShaderSourceType index;
    const char* settingsName;  // empty: the caller's display name
    // Every listed Parameter in the exact order of the settings; the tests compare size and
    // position, so a swap of two labels fails.
    std::vector<const char*> labels;
    // This order is checked apart from the labels and may differ from them: Core lists "Rotation
    // Offset" first among its labels but last here.
    std::vector<const char*> oscillators;  // target labels, in list order
    // Null for classes without such a Parameter; the default-against-changed comparison is then
    // skipped and mainValue is not read.
    const char* mainLabel;                 // the Parameter that visibly changes the picture
    float mainValue;                       // a value far from its default
    Clock clock;
    // Puts the row in the quiet-against-beat test and takes it out of the stillness check under
    // frozen time.
    bool readsAudio = false;
    // Saved with value 1 before the audio test runs. Null with readsAudio set means the class must
    // react to sound without any switch.
    const char* audioSwitch = nullptr;  // the Bool that lets the audio in
};

// The table is built on the first call and lives until the program ends, so the tests can hold
// references to its rows.
const std::vector<GeneratorCase>& generatorCases() {
    static const std::vector<GeneratorCase> cases = {
        {106, 49, "CloudyShapes", {"Speed"}, {"Speed"}, "Speed", 2.0f, Clock::Global},
        {135, 69, "CloudyTunnel", {}, {}, nullptr, 0, Clock::Elapsed},
        {112, 55, "ColorWheel", {"Enable Audio", "Amount", "Ball Distance", "Speed"},
         {"Amount", "Ball Distance", "Speed"}, "Ball Distance", 2.5f, Clock::Global, true, "Enable Audio"},
        {122, 63, "Colored Drops", {"Zoom", "Brightness", "Speed", "Color 1", "Color 2"},
         {"Zoom", "Brightness", "Speed"}, "Zoom", 3.0f, Clock::Global},
        {132, 67, "Companions",
         {"X Position", "Y Position", "Zoom", "Octaves", "Lacunarity", "Gain", "Focus Pull", "Brightness", "Hue Shift",
          "Domain Warp", "Perspective", "Glow Color", "Saturation", "Vignette"},
         {"X Position", "Y Position", "Zoom", "Lacunarity", "Gain", "Focus Pull", "Brightness", "Hue Shift",
          "Domain Warp", "Perspective", "Saturation", "Vignette"},
         "Hue Shift", 0.5f, Clock::Elapsed},
        {83, 35, "Core",
         {"Rotation Offset", "Shape Distance", "Speed", "Count", "Color Offset R", "Color Offset G", "Color Offset B",
          "Rate"},
         {"Shape Distance", "Speed", "Color Offset R", "Color Offset G", "Color Offset B", "Rate", "Rotation Offset"},
         "Count", 5.0f, Clock::Global},
        {103, 46, "Cosmos",
         {"Warp", "Sun Size", "Sun Color R", "Sun Color G", "Sun Color B", "Sun Spread", "Star Count", "Star Scale",
          "Star Brightness"},
         {"Warp", "Sun Size", "Sun Color R", "Sun Color G", "Sun Color B", "Sun Spread", "Star Count", "Star Scale",
          "Star Brightness"},
         "Sun Size", 8.0f, Clock::Global},
        {44, 1, "", {"Color", "Size", "Delta", "Beta", "Gamma"}, {}, "Size", 1.8f, Clock::Global},
        {167, 88, "", {"Speed", "Zoom", "Color R", "Color G", "Color B"}, {"Speed", "Zoom", "Color R", "Color G", "Color B"},
         "Color R", 1.0f, Clock::Global},
        {42, 3, "", {}, {}, nullptr, 0, Clock::Global, true},
        {119, 61, "Diffractor", {"Spacing", "Speed", "Scale", "Count", "Scramble", "Red", "Green", "Blue"},
         {"Spacing", "Speed", "Scale", "Scramble"}, "Count", 2.0f, Clock::Global},
        {88, 38, "DirtyPlasma", {"Texture", "Red Multiplier", "Green Multiplier", "Blue Multiplier"},
         {"Red Multiplier", "Green Multiplier", "Blue Multiplier"}, "Red Multiplier", 0.0f, Clock::Global},
        {30, 7, "", {"Scale X", "Scale Y", "Time Scale", "Border"}, {"Scale X", "Scale Y", "Time Scale", "Border"},
         "Scale X", 1.8f, Clock::Global},
        {111, 54, "DiscoAudio", {"Audio Scale", "Complexity", "Palette Seed", "Glow Tint", "Saturation"},
         {"Audio Scale", "Complexity", "Palette Seed", "Saturation"}, "Complexity", 9.0f, Clock::Global, true},
        {175, 92, "DiscoSun", {"Speed", "Twist", "Shimmer", "Brightness"}, {"Speed", "Twist", "Shimmer", "Brightness"},
         "Twist", 4.0f, Clock::Global},
        {147, 78, "ElectricEels",
         {"Orb X", "Orb Y", "Flow Speed", "Twist Speed", "Camera Sway", "Zoom", "Layer Count", "Repetition",
          "Glow Intensity", "Thickness", "Fog Decay", "Hue Shift"},
         {"Orb X", "Orb Y", "Flow Speed", "Twist Speed", "Camera Sway", "Zoom", "Glow Intensity", "Thickness",
          "Fog Decay", "Hue Shift"},
         "Hue Shift", 0.5f, Clock::Global},
        {180, 97, "Ferro", {"Speed", "Scale", "Warp", "Detail", "Hue Shift", "Saturation", "Brightness"},
         {"Speed", "Scale", "Warp", "Detail", "Hue Shift", "Saturation", "Brightness"}, "Hue Shift", 0.5f, Clock::Own},
        {98, 43, "Fibers", {}, {}, nullptr, 0, Clock::Global},
        {136, 70, "Fireflies", {}, {}, nullptr, 0, Clock::Elapsed},
        {139, 72, "Flaming", {"Z Offset", "Turbulence"}, {"Z Offset", "Turbulence"}, "Z Offset", 9.0f, Clock::Global},
        {110, 53, "FlickerAudio", {"Enable Audio"}, {}, nullptr, 0, Clock::Global, true, "Enable Audio"},
        {104, 47, "Floating Sparks", {"Glow", "Radius", "Red", "Green", "Blue"}, {"Glow", "Radius", "Red", "Green", "Blue"},
         "Radius", 1.8f, Clock::Global},
        {163, 85, "Flocking",
         {"Boid Count", "Separation", "Alignment", "Cohesion", "Max Speed", "Perception", "Boid Size", "Trail Length",
          "Scatter", "Color", "Color Variation", "Draw Mode"},
         {"Separation", "Alignment", "Cohesion", "Max Speed", "Perception", "Boid Size", "Scatter"}, "Boid Size", 12.0f,
         Clock::None},
        {26, 13, "", {"zoom"}, {"zoom"}, "zoom", 4.0f, Clock::Global},
        {109, 52, "FractalAudio", {"Enable Audio"}, {}, nullptr, 0, Clock::Global, true, "Enable Audio"},
        {46, 0, "", {"Amount", "Vertical Start", "Vertical Bars", "H Spacing", "V Spacing"},
         {"Amount", "Vertical Start", "Vertical Bars", "H Spacing", "V Spacing"}, "Vertical Start", 0.7f, Clock::Global,
         true},
        {25, 14, "",
         {"cloud1Y", "cloud1X", "cloud2Y", "cloud2X", "speed", "Sun Size", "Snow Level", "Grid Density", "Fuji Steepness",
          "Grid Angle", "Grid Square Size"},
         {"cloud1X", "cloud1Y", "cloud2X", "cloud2Y", "speed", "Sun Size", "Snow Level", "Grid Density", "Fuji Steepness",
          "Grid Angle", "Grid Square Size"},
         "Sun Size", 0.9f, Clock::Global},
        {79, 32, "FullHouse", {"Count", "Length", "Speed"}, {"Count", "Length", "Speed"}, "Count", 60.0f, Clock::Elapsed},
        {178, 95, "Gemfield", {"Speed", "Scale", "Seam Glow", "Ripple", "Hue Shift", "Brightness"},
         {"Speed", "Scale", "Seam Glow", "Ripple", "Hue Shift", "Brightness"}, "Hue Shift", 0.5f, Clock::Own},
    };
    return cases;
}

// Joins the display name and the number, so a failure inside a loop names its row even where two
// names look alike.
std::string caseName(const GeneratorCase& c) {
    return shaderTypeName(c.type) + " (" + std::to_string(c.type) + ")";
}

// The cast is unchecked: the effect must be one whose settings really are a TableSettings. The
// reference points into the effect, so the effect has to outlive it.
TableSettings& tableOf(Shader& effect) {
    return static_cast<TableSettings&>(*effect.settings());
}

class CloudyToGemfieldTest : public EffectGlTest {};

// Builds each row twice, once by type through makeEffect and once by index through makeGenerator,
// and holds both against the same row. A class registered in one factory but not in the other
// fails here.
TEST_F(CloudyToGemfieldTest, BothFactoriesMakeEachClassWithItsTypeProgramAndListsInOrder) {
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        // A bare number instead of an object carries no "param" or "osc", so the node comes up
        // with its defaults; the tests use this as "nothing saved".
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        // ASSERT leaves the whole test, so the rows after a failing one are not checked. It is
        // needed because the following lines dereference the pointer.
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), c.type);
        EXPECT_NE(effect->type(), 0);
        EXPECT_EQ(effect->settings()->name, *c.settingsName ? std::string(c.settingsName) : shaderTypeName(c.type));
        // Type 163, Flocking, is the one row that is not required to have a loaded program.
        if (c.type != 163) { EXPECT_TRUE(effect->program && effect->program->isLoaded()); }
        const Settings& settings = *effect->settings();
        // This has to be an ASSERT: the loop below indexes both lists with the same i and would
        // run past the shorter one if the sizes differed. The oscillator lists are guarded the
        // same way.
        ASSERT_EQ(settings.parameters.size(), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i) {
            const Parameter& p = *settings.parameters[i];
            EXPECT_EQ(p.name, c.labels[i]);
            EXPECT_FLOAT_EQ(p.value, p.defaultValue) << p.name;
            // Each Parameter carries the name of the settings it belongs to, which must agree with
            // the name checked above.
            EXPECT_EQ(p.settingsName, settings.name) << p.name;
        }
        ASSERT_EQ(settings.oscillators.size(), c.oscillators.size());
        for (size_t i = 0; i < c.oscillators.size(); ++i) {
            EXPECT_EQ(settings.oscillators[i]->target->name, c.oscillators[i]);
            // A new node's oscillators must start switched off, or the defaults checked above
            // would begin to drift once it renders.
            EXPECT_FALSE(settings.oscillators[i]->enabled->boolValue);
        }

        auto generator = makeGenerator(c.index);
        ASSERT_TRUE(generator);
        EXPECT_EQ(generator->type(), c.type);
        EXPECT_EQ(shaderTypeForSourceType(c.index), c.type);
        // The generator factory names Cyber Warehouse's settings in one word.
        const std::string expected = c.type == 167    ? "CyberWarehouse"
                                     : *c.settingsName ? std::string(c.settingsName)
                                                       : shaderSourceTypeName(c.index);
        EXPECT_EQ(generator->settings()->name, expected);
    }
    // The empty generator: index 11 only, no Parameters, type 0, its program loaded.
    auto empty = makeGenerator(11);
    ASSERT_TRUE(empty);
    // Zero is the type that the loop above rules out for every row of the table.
    EXPECT_EQ(empty->type(), 0);
    EXPECT_TRUE(empty->settings()->parameters.empty());
    EXPECT_TRUE(empty->program->isLoaded());
    // The input is a single flat colour, so the variation in the result has to come from the
    // generator's own program.
    EXPECT_FALSE(readPixels(*render(*empty, solidFrame({0, 0, 0, 255}, 32, 18))).isConstant());
}

TEST_F(CloudyToGemfieldTest, ColourDefaultsAndUnlistedKnobsAreThoseOfTheTables) {
    // Makes a new node for each lookup. The lambda's deduced return type drops any reference, so
    // the colour is copied out before the node is destroyed.
    auto colour = [](ShaderType type, const char* label) {
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        return tableOf(*effect).color(label);
    };
    EXPECT_EQ(colour(122, "Color 1"), (std::array<float, 4>{0.6f, 0, 1, 1}));
    EXPECT_EQ(colour(122, "Color 2"), (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(colour(132, "Glow Color"), (std::array<float, 4>{0.5f, 0.2f, 1, 1}));
    EXPECT_EQ(colour(111, "Glow Tint"), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(colour(163, "Color"), (std::array<float, 4>{0.2f, 0.6f, 1, 1}));
    EXPECT_EQ(colour(44, "Color"), (std::array<float, 4>{0, 0, 0, 1}));
    // A saved colour replaces Flocking's default.
    auto flock = makeEffect(163, "id", nlohmann::json::parse(
                                           R"({"param": {"Color": {"r": 1, "g": 0, "b": 0, "a": 1}}, "osc": {}})"));
    EXPECT_EQ(tableOf(*flock).color("Color"), (std::array<float, 4>{1, 0, 0, 1}));
    // Disco Audio's "Complexity" is an Int with an oscillator that moves its integer mirror.
    auto disco = makeEffect(111, "id", nlohmann::json(0));
    // Index 1 follows the table row for type 111, where "Complexity" is the second oscillator
    // after "Audio Scale". Reordering that row's oscillators means changing this index too.
    const Oscillator& complexity = *disco->settings()->oscillators[1];
    EXPECT_EQ(complexity.target->type, ParameterType_Int);
    // Setting the float value must also update intValue, since an oscillator reaches an Int
    // Parameter through its target.
    complexity.target->setValue(7.0f);
    EXPECT_EQ(complexity.target->intValue, 7);
    // Curly saves no oscillators; DirtyPlasma saves no "Speed", which starts at 1.
    auto curly = makeEffect(44, "id", nlohmann::json(0));
    const nlohmann::json curlySaved = curly->settings()->serialize();
    // Both forms count as nothing saved: no "osc" key at all, or one that is empty.
    EXPECT_TRUE(!curlySaved.contains("osc") || curlySaved["osc"].empty()) << curlySaved.dump();
    auto plasma = makeEffect(88, "id", nlohmann::json::parse(R"({"param": {"Speed": {"value": 2}}, "osc": {}})"));
    // The file asks for 2 but "Speed" is not among the saved Parameters of this class, so the
    // value is ignored and stays at 1.
    EXPECT_FLOAT_EQ(static_cast<DirtyPlasmaSettings&>(*plasma->settings()).speed->value, 1.0f);
    EXPECT_FALSE(plasma->settings()->serialize()["param"].contains("Speed"));
}

// Round trip for each class: move every Parameter off its usual place, serialize, build a second
// node from the JSON and compare the two by position.
TEST_F(CloudyToGemfieldTest, SavedSettingsLoadIntoANewNode) {
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        ASSERT_TRUE(effect);
        Settings& settings = *effect->settings();
        // Even positions go to 40% of the range and odd ones to the maximum. With a range of 0 to
        // 10 that gives 4, 10, 4, 10, so a value loaded into its neighbour tends to show up as a
        // mismatch.
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            Parameter& p = *settings.parameters[i];
            // The four channels all differ, so channels swapped on saving or loading are caught.
            if (p.type == ParameterType_Color)
                p.setColor(0.25f, 0.5f, 0.75f, 1.0f);
            else
                p.setValue(p.min + (p.max - p.min) * (i % 2 ? 1.0f : 0.4f));
        }
        // Only the last oscillator is switched on, which also shows that loading reaches the end
        // of the list. The guard is needed because several classes have none, and back() on an
        // empty vector is undefined.
        if (!settings.oscillators.empty()) settings.oscillators.back()->enabled->setBoolValue(true);
        const nlohmann::json saved = settings.serialize();
        auto restored = makeEffect(c.type, "id2", saved);
        ASSERT_TRUE(restored);
        const Settings& again = *restored->settings();
        // Both lists are indexed together below, so unequal sizes must stop the test here.
        ASSERT_EQ(again.parameters.size(), settings.parameters.size());
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            if (c.type == 88 && i == 0) continue;  // the texture choice is settled by the library at set-up
            EXPECT_FLOAT_EQ(again.parameters[i]->value, settings.parameters[i]->value) << again.parameters[i]->name;
            // The dereference compares the colour values and not the pointers, which differ
            // between two nodes.
            EXPECT_EQ(*again.parameters[i]->color, *settings.parameters[i]->color) << again.parameters[i]->name;
        }
        if (!settings.oscillators.empty()) {
            EXPECT_TRUE(again.oscillators.back()->enabled->boolValue);
        }
    }
}

std::vector<uint8_t> toBytes(const std::vector<float>& rgba) {
    std::vector<uint8_t> bytes(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    return bytes;
}

// Mean absolute difference over all components, alpha included, in the 0..1 scale of the canvas:
// {0, 1} against {0.5, 1} gives 0.25. b must be at least as long as a. Two empty lists give 0, as
// the divisor is held at 1 or more.
double meanDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
    return d / static_cast<double>(std::max<size_t>(a.size(), 1));
}

// Renders `frames` frames at 30 per second from global time `start` into a float canvas of a node
// made from `saved`; returns the last frame.
std::vector<float> renderRun(Shader& effect, float start, int width, int height, int frames,
                             SyntheticAudioSource* source = nullptr, bool beat = false) {
    // The input is opaque black, so whatever colour comes out was drawn by the effect and not
    // passed on from below.
    auto input = std::make_shared<ofFbo>();
    input->allocate(width, height, GL_RGBA);
    input->begin();
    ofClear(0, 0, 0, 255);
    input->end();
    // A float canvas keeps values beyond 0..1 as well as NaN and infinity, which an 8-bit one
    // could not hold; the finiteness checks depend on that.
    auto output = std::make_shared<ofFbo>();
    output->allocate(width, height, GL_RGBA32F);
    for (int i = 0; i < frames; ++i) {
        // Four frames from 1.0 run at 1.0, 1.033, 1.067 and 1.1, and the picture returned is the
        // one at 1.1.
        const float t = start + static_cast<float>(i) / 30.0f;
        // Global time is shared by the whole program and stays at the last frame's value after the
        // run.
        TimeParameters::instance().time->setValue(t);
        // The sound has to be written before shade, so that the frame sees the audio for its own
        // time.
        if (source) source->write(t, beat);
        // Clears the canvas before each frame, so the last picture does not build up from earlier
        // ones blended beneath it. State kept inside the effect still carries over from frame to
        // frame.
        output->begin();
        ofClear(0, 0, 0, 0);
        output->end();
        effect.shade(input, output);
    }
    std::vector<float> rgba;
    // EXPECT is used because ASSERT only compiles in functions that return void. After a failed
    // read the caller still gets a vector, so callers that need a full one check its size.
    EXPECT_TRUE(output->readToPixels(rgba));
    return rgba;
}

// Every class draws finite, varied pixels that move with time and change with its main Parameter;
// the pictures go to a labelled contact sheet.
TEST_F(CloudyToGemfieldTest, EveryClassDrawsAMovingPictureThatItsMainParameterChanges) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    ContactSheet sheet(5, 320, 180);
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        // Both runs use the same node, so classes that keep state between frames go on from where
        // the first run ended.
        const std::vector<float> early = renderRun(*effect, 1.0f, 320, 180, 4, source.get(), true);
        // These classes do not follow the global time set by renderRun, so the jump to 2.5 would
        // not move them; only real time passing does.
        if (c.clock == Clock::Elapsed) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<float> late = renderRun(*effect, 2.5f, 320, 180, 4, source.get(), true);
        // An empty vector would pass the all_of check below and be read out of bounds by
        // meanDifference, so the size is settled first: 320 x 180 x 4 = 230400 floats.
        ASSERT_EQ(late.size(), 320u * 180u * 4u);
        EXPECT_TRUE(std::all_of(late.begin(), late.end(), [](float v) { return std::isfinite(v); }));
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its commas into several macro arguments.
        EXPECT_FALSE((Pixels{320, 180, toBytes(late)}.isConstant()));
        // The threshold of 0.002 is about half of one 8-bit step, averaged over every component of
        // the picture.
        EXPECT_GT(meanDifference(early, late), 0.002) << "the picture stands still";
        // Added before the early continue, so classes without a main Parameter appear on the sheet
        // as well.
        sheet.add(toBytes(late), shaderTypeName(c.type));
        if (!c.mainLabel) continue;
        auto changed = makeEffect(c.type, "id2", nlohmann::json(0));
        tableOf(*changed).parameter(c.mainLabel).setValue(c.mainValue);
        ofSeedRandom(7);
        // Neither this run nor the next is given the source, so no new sound is written and the
        // audio is not a difference between the two pictures.
        const std::vector<float> base = renderRun(*makeEffect(c.type, "id3", nlohmann::json(0)), 2.5f, 320, 180, 2);
        ofSeedRandom(7);
        const std::vector<float> moved = renderRun(*changed, 2.5f, 320, 180, 2);
        EXPECT_GT(meanDifference(base, moved), 0.002) << c.mainLabel << " changes nothing";
    }
    sheet.save("generators-cloudy-to-gemfield.png");
}

// The audio readers draw a different picture with a beat than in silence once their audio is let in.
TEST_F(CloudyToGemfieldTest, TheAudioReadersFollowTheSound) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    for (const GeneratorCase& c : generatorCases()) {
        if (!c.readsAudio) continue;
        SCOPED_TRACE(caseName(c));
        nlohmann::json saved(0);
        // With a switch this gives {"param": {"Enable Audio": {"value": 1}}, "osc": {}}. The empty
        // object is spelled out because bare braces would become null in nlohmann::json.
        if (c.audioSwitch) saved = {{"param", {{c.audioSwitch, {{"value", 1}}}}}, {"osc", nlohmann::json::object()}};
        // Two separate nodes, so nothing the quiet run leaves behind in a node can count as a
        // reaction to the beat.
        auto quietNode = makeEffect(c.type, "id", saved);
        auto loudNode = makeEffect(c.type, "id2", saved);
        // Both runs cover the same global times, 1.0 to about 1.63. Every audio row uses the
        // global clock, so the beat is the difference that is left.
        const auto quiet = renderRun(*quietNode, 1.0f, 160, 90, 20, source.get(), false);
        const auto loud = renderRun(*loudNode, 1.0f, 160, 90, 20, source.get(), true);
        EXPECT_GT(meanDifference(quiet, loud), 0.002) << "the beat changes nothing";
    }
    // With "Enable Audio" off, ColorWheel ignores the sound and "Amount".
    auto off = makeEffect(112, "id", nlohmann::json(0));
    auto offLoud = makeEffect(112, "id2", nlohmann::json(0));
    // This node differs from the other in two ways, a changed "Amount" here and a beat below, and
    // with the switch off neither may show.
    tableOf(*offLoud).parameter("Amount").setValue(5.0f);
    const auto a = renderRun(*off, 1.0f, 160, 90, 5, source.get(), false);
    const auto b = renderRun(*offLoud, 1.0f, 160, 90, 5, source.get(), true);
    EXPECT_LT(meanDifference(a, b), 1e-6);
}

TEST_F(CloudyToGemfieldTest, FrequencyVisualizerIsSymmetricAboutItsCentreLine) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    // This test does not go through renderRun, so it writes the sound itself and then sets the
    // global time to the same 2.0.
    source->write(2.0f, true);
    auto effect = makeEffect(46, "id", nlohmann::json(0));
    setTime(2.0f);
    const Pixels pixels = readPixels(*render(*effect, solidFrame({0, 0, 0, 255}, 160, 90)));
    // A blank picture would be perfectly symmetric, so this has to hold for the mirror check to
    // mean anything.
    EXPECT_FALSE(pixels.isConstant());
    int mismatches = 0;
    // Samples every third row and mirrors the left half onto the right: x = 0 pairs with 159 and x
    // = 79 with 80. Mismatches are counted, so a broken picture gives one failure and not
    // thousands.
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 80; ++x)
            if (!isNear(pixels.at(x, y), pixels.at(159 - x, y), 2)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

// Ferro and Gemfield: the first frame sends 0; a frozen time, a jump above 0.25 or a step back adds
// nothing; "Speed" scales the rate from the next frame without a jump.
TEST_F(CloudyToGemfieldTest, OwnClocksHoldAcrossPausesAndJumps) {
    for (ShaderType type : {180, 178}) {
        SCOPED_TRACE(type);
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        // The clock is a separate member in each class, so the type picks the cast; a third class
        // in the loop would need its own branch here.
        auto clockOf = [&]() -> float {
            return type == 180 ? static_cast<FerroShader&>(*effect).animationTime
                               : static_cast<GemfieldShader&>(*effect).animationTime;
        };
        auto input = solidFrame({0, 0, 0, 255}, 16, 16);
        auto output = solidFrame({0, 0, 0, 0}, 16, 16);
        // Sets the time, draws, then reads the clock. The clock moves inside shade, so reading it
        // earlier would return the previous frame's value.
        auto frameAt = [&](float t) {
            setTime(t);
            effect->shade(input, output);
            return clockOf();
        };
        EXPECT_FLOAT_EQ(frameAt(5.0f), 0.0f);
        EXPECT_NEAR(frameAt(5.1f), 0.1f, 1e-5f);
        EXPECT_NEAR(frameAt(5.1f), 0.1f, 1e-5f);  // paused
        EXPECT_NEAR(frameAt(5.1f), 0.1f, 1e-5f);
        // The step is 9.0 - 5.1 = 3.9, above the limit of 0.25, so it is dropped whole and not
        // shortened to the limit.
        EXPECT_NEAR(frameAt(9.0f), 0.1f, 1e-5f);  // a jump
        EXPECT_NEAR(frameAt(8.0f), 0.1f, 1e-5f);  // backwards
        // The step is 8.2 - 8.0 = 0.2. This only works if the last time seen is stored even on
        // frames that add nothing; measured from 5.1 the step would be 3.1 and be dropped as well.
        EXPECT_NEAR(frameAt(8.2f), 0.3f, 1e-5f);  // continues from the new time
        tableOf(*effect).parameter("Speed").setValue(2.0f);
        // Adds 0.1 x 2 to the 0.3 already there, giving 0.5. Multiplying the whole elapsed time by
        // the speed would give 0.8 and make the picture jump.
        EXPECT_NEAR(frameAt(8.3f), 0.5f, 1e-5f);
        tableOf(*effect).parameter("Speed").setValue(0.0f);
        // A speed of 0 holds the clock where it is; it does not return to 0.
        EXPECT_NEAR(frameAt(8.4f), 0.5f, 1e-5f);
    }
}

// Frozen global time leaves the elapsed-clock classes moving and the global-clock ones still.
TEST_F(CloudyToGemfieldTest, ElapsedClocksIgnoreAFrozenGlobalTime) {
    for (const GeneratorCase& c : generatorCases()) {
        // Ferro and Gemfield are covered by the test above, and Flocking advances by a step per
        // frame without reading a clock.
        if (c.clock == Clock::Own || c.clock == Clock::None) continue;
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        // Both renders are a single frame at global time 3.0 from the same node, so real time
        // passing is what separates them.
        const auto a = renderRun(*effect, 3.0f, 96, 54, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const auto b = renderRun(*effect, 3.0f, 96, 54, 1);
        if (c.clock == Clock::Elapsed) {
            // The threshold is lower than in the picture test, since only about a quarter of a
            // second passes here.
            EXPECT_GT(meanDifference(a, b), 1e-4);
        } else if (!c.readsAudio) {
            // Audio readers are exempt from having to stand still; no sound is written in this
            // test.
            EXPECT_LT(meanDifference(a, b), 1e-6);
        }
    }
}

// Fills the texture library for one test and empties it again on leaving, also when an ASSERT
// returns early. The library is shared by the whole program, so leftovers would change the options
// seen by later tests. Declare it before making any node that looks textures up.
struct TextureFixture {
    TextureFixture() {
        TextureLibrary::instance().clear();
        // The order is the option index: 0 is green bark, 1 red granite, 2 blue gravel. Granite is
        // not first, so a default that merely took option 0 would be noticed, and each texture
        // fills a different channel, so the picture shows which one is in use.
        for (const auto& [name, rgba] : std::vector<std::pair<std::string, Rgba>>{
                 {"bark1.png", {0, 200, 0, 255}}, {"Granite", {200, 0, 0, 255}}, {"Gravel Path", {0, 0, 200, 255}}}) {
            auto texture = std::make_shared<Texture>();
            texture->name = name;
            texture->frameBuffer.allocate(4, 4, GL_RGBA);
            texture->frameBuffer.begin();
            ofClear(rgba[0], rgba[1], rgba[2], rgba[3]);
            texture->frameBuffer.end();
            TextureLibrary::instance().addTexture(texture);
        }
    }
    ~TextureFixture() { TextureLibrary::instance().clear(); }
};

// DirtyPlasma shows "Granite" when made, fills the choice's options from the library, and comes
// back from a file with the texture that was chosen; a choice past the library falls back.
TEST_F(CloudyToGemfieldTest, DirtyPlasmaAppliesAValidSavedTextureChoice) {
    TextureFixture textures;
    auto fresh = makeEffect(88, "id", nlohmann::json(0));
    auto& plasma = static_cast<DirtyPlasmaShader&>(*fresh);
    // The name is read through this pointer on the next line, so a missing texture must end the
    // test.
    ASSERT_TRUE(plasma.texture);
    EXPECT_EQ(plasma.texture->name, "Granite");
    const Parameter& choice = tableOf(plasma).parameter("Texture");
    EXPECT_EQ(choice.options, (std::vector<std::string>{"bark1.png", "Granite", "Gravel Path"}));
    EXPECT_FLOAT_EQ(choice.value, 1.0f);
    // Red granite shows through as a red-dominated picture.
    setTime(2.0f);
    // Only the order of the channels is checked, since the shader changes the texture's colours on
    // the way.
    const Rgba granite = readPixels(*render(plasma, solidFrame({0, 0, 0, 255}, 16, 16))).centre();
    EXPECT_GT(granite[0], granite[1]) << describe(granite);

    auto saved = fresh->settings()->serialize();
    // Edits the saved JSON and not the live Parameter, so the choice has to come in through
    // loading.
    saved["param"]["Texture"]["value"] = 2;
    auto gravel = makeEffect(88, "id2", saved);
    EXPECT_EQ(static_cast<DirtyPlasmaShader&>(*gravel).texture->name, "Gravel Path");
    const Rgba blue = readPixels(*render(*gravel, solidFrame({0, 0, 0, 255}, 16, 16))).centre();
    EXPECT_GT(blue[2], blue[0]) << describe(blue);
    // Moving the choice later swaps the texture on the next frame.
    tableOf(*gravel).parameter("Texture").setValue(0.0f);
    // The returned picture is not needed, but the render is: the texture is swapped while a frame
    // is drawn, not when the Parameter is set.
    render(*gravel, solidFrame({0, 0, 0, 255}, 16, 16));
    EXPECT_EQ(static_cast<DirtyPlasmaShader&>(*gravel).texture->name, "bark1.png");

    // Past the library but inside the range it falls back; below the range it is held at option 0.
    for (const auto& [wild, shown] : {std::pair{999.0f, "Granite"}, std::pair{-4.0f, "bark1.png"}}) {
        // The same JSON is reused and its choice overwritten on each pass, so the two wild values
        // do not affect each other.
        saved["param"]["Texture"]["value"] = wild;
        auto fallback = makeEffect(88, "id3", saved);
        ASSERT_TRUE(static_cast<DirtyPlasmaShader&>(*fallback).texture);
        EXPECT_EQ(static_cast<DirtyPlasmaShader&>(*fallback).texture->name, shown) << wild;
    }
    // Without the library's textures nothing is bound and the options are empty.
    TextureLibrary::instance().clear();
    // With an empty library the node must still be made; it just has no texture.
    auto bare = makeEffect(88, "id4", nlohmann::json(0));
    EXPECT_FALSE(static_cast<DirtyPlasmaShader&>(*bare).texture);
    EXPECT_TRUE(tableOf(*bare).parameter("Texture").options.empty());
}

TEST_F(CloudyToGemfieldTest, CoreLeavesTheDrawColourTransparentBlack) {
    auto core = makeEffect(83, "id", nlohmann::json(0));
    // White goes in first, so the transparent black found afterwards must have been left by the
    // render.
    ofSetColor(255);
    render(*core, solidFrame({0, 0, 0, 255}, 16, 16));
    EXPECT_EQ(ofGetColor(), ofColor(0, 0, 0, 0));
    // The draw colour is global openFrameworks state, so white is put back for whatever draws next
    // in the shared context.
    ofSetColor(255);
}

// --- Flocking ---

std::shared_ptr<FlockingShader> makeFlock(const nlohmann::json& saved = nlohmann::json(0)) {
    // The cast is unchecked and relies on 163 being Flocking's type. Null stays null.
    return std::static_pointer_cast<FlockingShader>(makeEffect(163, "flock", saved));
}

// Places boids by hand; the count matches the rules so the step does not respawn them.
void place(FlockingShader& flock, const std::vector<std::array<float, 4>>& boids) {
    flock.boids.clear();
    // The four numbers of each entry are x, y, vx and vy.
    for (const auto& b : boids) {
        Boid boid;
        boid.x = b[0];
        boid.y = b[1];
        boid.vx = b[2];
        boid.vy = b[3];
        flock.boids.push_back(boid);
    }
    // Callers must give rules.count this same number before calling step.
    flock.boidCount = static_cast<int>(boids.size());
}

TEST_F(CloudyToGemfieldTest, FlockingBoidsSeparateAlignAndCohere) {
    auto flock = makeFlock();
    // One set of rules serves all the sections below, so each section switches off the weights it
    // does not test before it steps.
    FlockRules rules;
    rules.maxSpeed = 2.0f;
    rules.perception = 50.0f;
    // Separation only: two boids 10 px apart (closer than 0.4 x 50) at rest push apart along x.
    rules.count = 2;
    rules.alignment = rules.cohesion = 0.0f;
    rules.separation = 1.0f;
    place(*flock, {{{100, 100, 0, 0}}, {{110, 100, 0, 0}}});
    flock->step(rules, 400, 300);
    // steer = (-1, 0) x 2 limited to 0.5: each moves 0.5 px away from the other.
    EXPECT_NEAR(flock->boids[0].x, 99.5f, 1e-4f);
    EXPECT_NEAR(flock->boids[1].x, 110.5f, 1e-4f);
    EXPECT_NEAR(flock->boids[0].y, 100.0f, 1e-4f);

    // Alignment only: a still boid beside one flying at (0, 2) turns toward (0, 2), limited to 0.3.
    rules.separation = 0.0f;
    rules.alignment = 1.0f;
    place(*flock, {{{100, 100, 0, 0}}, {{130, 100, 0, 2}}});
    // The flying boid is 30 px away, inside the perception of 50. The wanted change of (0, 2) has
    // length 2 and is cut to 0.3.
    flock->step(rules, 400, 300);
    EXPECT_NEAR(flock->boids[0].vy, 0.3f, 1e-5f);
    EXPECT_NEAR(flock->boids[0].vx, 0.0f, 1e-5f);

    // Cohesion only: a still boid 30 px left of another accelerates toward it by 0.3.
    rules.alignment = 0.0f;
    rules.cohesion = 1.0f;
    place(*flock, {{{100, 100, 0, 0}}, {{130, 100, 0, 0}}});
    flock->step(rules, 400, 300);
    EXPECT_NEAR(flock->boids[0].vx, 0.3f, 1e-5f);
    // The pull is mutual: the right-hand boid gets the same change with the opposite sign.
    EXPECT_NEAR(flock->boids[1].vx, -0.3f, 1e-5f);

    // Out of perception, at the same place, and across an edge: no neighbours, no steering.
    rules.separation = rules.alignment = rules.cohesion = 1.0f;
    // Three pairs that must not steer. The first is 100 px apart with a perception of 50. The
    // second shares one point, where there is no direction to push in. The third, at x = 2 and x =
    // 398 on a 400 px canvas, is 4 px apart across the edge but 396 px directly, so neighbours are
    // not searched for around the edge.
    place(*flock, {{{100, 100, 1, 0}}, {{200, 100, -1, 0}}, {{300, 200, 0, 1}}, {{300, 200, 0, -1}},
                   {{2, 250, 0, 1}}, {{398, 250, 0, 1}}});
    rules.count = 6;
    flock->step(rules, 400, 300);
    // The speed of 1 is under the limit of 2, so any change here would come from steering and not
    // from the speed limit.
    EXPECT_NEAR(flock->boids[0].vx, 1.0f, 1e-6f);
    EXPECT_NEAR(flock->boids[2].vy, 1.0f, 1e-6f);
    EXPECT_NEAR(flock->boids[3].vy, -1.0f, 1e-6f);
    EXPECT_NEAR(flock->boids[4].vx, 0.0f, 1e-6f);

    // Speed is limited and positions wrap at the edges.
    rules.count = 1;
    // (5, 5) has length 7.07 and is cut to 2, or 1.41 on each axis. That takes the boid to about
    // (400.4, 300.4), past both edges, and it must come back near 0.
    place(*flock, {{{399, 299, 5, 5}}});
    flock->step(rules, 400, 300);
    const float speed = std::hypot(flock->boids[0].vx, flock->boids[0].vy);
    EXPECT_NEAR(speed, 2.0f, 1e-4f);
    EXPECT_LT(flock->boids[0].x, 10.0f);
    EXPECT_LT(flock->boids[0].y, 10.0f);
}

TEST_F(CloudyToGemfieldTest, FlockingGridFindsExactlyTheNeighboursWithinTheRadius) {
    auto flock = makeFlock();
    // The fixed seed repeats the same perceptions from run to run.
    std::mt19937 random(11);
    std::vector<int> found;
    for (int trial = 0; trial < 6; ++trial) {
        const float perception = std::uniform_real_distribution<float>(4.0f, 120.0f)(random);
        // Six flocks of 50, 130, 210, 290, 370 and 450 boids, from sparse to crowded cells.
        const int n = 50 + 80 * trial;
        flock->resetBoids(n, 640, 360);
        // Must come after resetBoids, because the grid describes the boids' positions at the
        // moment it is built.
        flock->rebuildGrid(perception);
        // Follows the smallest cell size of 10 px: a perception of 4 is compared at radius 10.
        const float radius = std::max(perception, 10.0f);
        for (int i = 0; i < n; ++i) {
            // The same vector is passed on every call, so the checks only hold if
            // collectNeighbours empties it first.
            flock->collectNeighbours(i, found);
            std::set<int> unique(found.begin(), found.end());
            ASSERT_EQ(unique.size(), found.size()) << "a neighbour listed twice";
            ASSERT_EQ(unique.count(i), 0u) << "a boid lists itself";
            // The grid may also return boids from nearby cells that lie beyond the radius, so its
            // list is cut to the radius before the comparison with a search over all pairs. What
            // must not happen is a near boid missing.
            std::set<int> near, brute;
            for (int j : found) {
                const float dx = flock->boids[i].x - flock->boids[j].x, dy = flock->boids[i].y - flock->boids[j].y;
                if (dx * dx + dy * dy < radius * radius) near.insert(j);
            }
            for (int j = 0; j < n; ++j) {
                const float dx = flock->boids[i].x - flock->boids[j].x, dy = flock->boids[i].y - flock->boids[j].y;
                if (j != i && dx * dx + dy * dy < radius * radius) brute.insert(j);
            }
            // ASSERT stops at the first mismatch, as there could be one for every boid of every
            // trial.
            ASSERT_EQ(near, brute) << "boid " << i << " of " << n << ", radius " << radius;
        }
    }
    // Cells are at least 10 px; a small negative coordinate falls in column 0.
    flock->rebuildGrid(4.0f);
    EXPECT_FLOAT_EQ(flock->cellSize, 10.0f);
    flock->rebuildGrid(50.0f);
    // With 50 px cells, rounding -3 / 50 down would give column -1, so it has to be brought to 0
    // to share the cell of x = 3.
    EXPECT_EQ(flock->cellKey(-3.0f, 20.0f), flock->cellKey(3.0f, 20.0f));
    // A lone boid has no neighbours.
    place(*flock, {{{10, 10, 0, 0}}, {{300, 300, 0, 0}}});
    flock->rebuildGrid(50.0f);
    flock->collectNeighbours(0, found);
    // The two boids are about 410 px apart. The vector still holds the last trial's result before
    // the call, so this also proves that it is emptied.
    EXPECT_TRUE(found.empty());
    // A disc of the 8-point ring adds 9 vertices and 8 triangles, the last closing on the first.
    ofMesh mesh;
    flock->addDisc(mesh, {5, 5}, 2.0f, ofColor(255, 0, 0));
    EXPECT_EQ(mesh.getNumVertices(), 9u);
    EXPECT_EQ(mesh.getColors().size(), 9u);
    ASSERT_EQ(mesh.getNumIndices(), 24u);
    // Triangle k starts at index 3k, so the eighth begins at 21. Vertex 0 is the centre and 1 to 8
    // are the ring, which gives 0, 8, 1.
    EXPECT_EQ(mesh.getIndices()[21], 0u);
    EXPECT_EQ(mesh.getIndices()[22], 8u);
    EXPECT_EQ(mesh.getIndices()[23], 1u);
    // Respawning with a lower count keeps that many boids, all new.
    flock->resetBoids(200, 640, 360);
    // Copied by value, because the next reset replaces the boids.
    const float firstX = flock->boids[0].x;
    flock->resetBoids(150, 640, 360);
    EXPECT_EQ(flock->boids.size(), 150u);
    EXPECT_EQ(flock->boidCount, 150);
    EXPECT_NE(flock->boids[0].x, firstX);
}

TEST_F(CloudyToGemfieldTest, EachFlockingDrawModeDraws) {
    ContactSheet sheet(3, 320, 180);
    std::vector<std::vector<uint8_t>> pictures;
    // Going by the meshes checked below, mode 0 draws lines, mode 1 triangles and mode 2 discs.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        auto flock = makeFlock(nlohmann::json::parse(
            R"({"param": {"Draw Mode": {"value": )" + std::to_string(mode) +
            R"(}, "Trail Length": {"value": 20}, "Boid Size": {"value": 5}}, "osc": {}})"));
        // The canvas starts fully transparent, so an alpha of 255 at every pixel shows that
        // Flocking covers all of it.
        auto canvas = solidFrame({0, 0, 0, 0}, 320, 180);
        // Thirty frames are more than the trail length of 20, which gives the trails time to fill.
        for (int i = 0; i < 30; ++i) flock->shade(solidFrame({255, 255, 255, 255}, 8, 8), canvas);
        const Pixels pixels = readPixels(*canvas);
        int lit = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                const Rgba p = pixels.at(x, y);
                EXPECT_EQ(p[3], 255);
                // The channels are promoted to int before adding, so the sum runs from 0 to 765
                // without wrapping.
                if (p[0] + p[1] + p[2] > 60) ++lit;
            }
        EXPECT_GT(lit, 200) << "mode " << mode << " drew nothing";
        if (mode == 0) { EXPECT_GT(flock->lineMesh.getNumVertices(), 0u); }
        // One triangle for each of the 200 boids a flock has by default.
        if (mode == 1) { EXPECT_EQ(flock->triangleMesh.getNumVertices(), 3u * 200u); }
        // At 9 vertices a disc this asks for more than five discs per boid, so the trail has to be
        // drawn and not just the boid itself.
        if (mode == 2) { EXPECT_GT(flock->discMesh.getNumVertices(), 9u * 200u * 5u); }
        sheet.add(pixels.rgba, "Flocking mode " + std::to_string(mode));
    }
    sheet.save("flocking-modes.png");
}

// --- Full House ---

TEST_F(CloudyToGemfieldTest, FullHouseDrawsCountStrandsOfLengthCircles) {
    // A fractional length counts the circle it has begun: 10.5 gives 11 circles on each strand.
    auto effect = makeEffect(79, "id", nlohmann::json::parse(R"({"param": {"Length": {"value": 10.5}}, "osc": {}})"));
    auto& house = static_cast<FullHouseShader&>(*effect);
    // One seed for each possible strand: the count is held at 100, as the last test in the file
    // shows.
    EXPECT_EQ(house.seeds.size(), 100u);
    for (const ofVec2f& s : house.seeds) {
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LT(s.x, 1000.0f);
    }
    house.buildStrands(3.0f);
    // The 21 is the number of vertices per circle, so the total is 2310.
    EXPECT_EQ(house.strands.getNumVertices(), 10u * 11u * 21u);  // 10 strands of 11 circles
    tableOf(house).parameter("Count").setValue(0.0f);
    const Pixels none = readPixels(*render(house, solidFrame({0, 0, 0, 255}, 64, 64)));
    EXPECT_TRUE(none.isConstant());
    // The input was opaque black, so with no strands the effect leaves the canvas transparent and
    // does not copy its input.
    EXPECT_EQ(none.centre(), (Rgba{0, 0, 0, 0}));
    house.setup();  // a second set-up appends seeds
    EXPECT_EQ(house.seeds.size(), 200u);
}

// Sizes and counts far outside their ranges, from a hand-edited file or a strand, are clamped
// before use: nothing throws, runs away or draws non-finite pixels.
TEST_F(CloudyToGemfieldTest, SizesAndCountsOutsideTheirRangesAreClampedBeforeUse) {
    const std::vector<std::pair<ShaderType, const char*>> counts = {
        {163, "Boid Count"}, {163, "Trail Length"}, {163, "Perception"}, {163, "Draw Mode"}, {79, "Count"},
        {79, "Length"},      {132, "Octaves"},      {147, "Layer Count"}, {147, "Repetition"}, {83, "Count"},
        {119, "Count"},      {111, "Complexity"},   {46, "Vertical Bars"}, {103, "Star Count"},
    };
    // Too high, too low and not a number. NaN needs its own pass because comparisons with it are
    // false, so an ordinary clamp lets it through.
    for (float wild : {1e9f, -1e9f, NAN}) {
        for (const auto& [type, label] : counts) {
            SCOPED_TRACE(std::string(label) + " = " + std::to_string(wild) + " in " + shaderTypeName(type));
            // The JSON is handed over in memory and never written as text, so NaN arrives as a
            // number; dumping it would have turned it into null.
            nlohmann::json saved = {{"param", {{label, {{"value", wild}}}}}, {"osc", nlohmann::json::object()}};
            auto effect = makeEffect(type, "id", saved);
            ASSERT_TRUE(effect);
            // Three frames, so that classes that carry state from one frame to the next also use
            // the clamped value after their first.
            const std::vector<float> rgba = renderRun(*effect, 1.0f, 64, 36, 3);
            EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](float v) { return std::isfinite(v); }));
        }
    }
    auto flock = makeFlock(nlohmann::json::parse(R"({"param": {"Boid Count": {"value": 1e9}}, "osc": {}})"));
    flock->shade(solidFrame({0, 0, 0, 255}, 8, 8), solidFrame({0, 0, 0, 0}, 64, 36));
    // shade is what respawns the flock to the requested count, here held at 500.
    EXPECT_EQ(flock->boids.size(), 500u);
    auto house = makeEffect(79, "id", nlohmann::json::parse(R"({"param": {"Count": {"value": 1e9}}, "osc": {}})"));
    static_cast<FullHouseShader&>(*house).buildStrands(1.0f);
    // Count is held at 100 and length is at its default of 120 circles, which makes 252000
    // vertices.
    EXPECT_EQ(static_cast<FullHouseShader&>(*house).strands.getNumVertices(), 100u * 120u * 21u);
}

}  // namespace
}  // namespace halcyra::test
