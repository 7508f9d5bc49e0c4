// The audio-reactive generators, Accretion to Clouds, as a table: one GL context for the whole
// program; each property loops over every class.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/generators/AudioHelpers.h"
#include "engine/effects/generators/AudioPendulumShader.h"
#include "engine/effects/generators/AudioPrismShader.h"
#include "engine/effects/generators/GeneratorFactory.h"
#include "engine/effects/generators/TableSettings.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Oscillator.h"
#include "tests/effects/generators/ContactSheet.h"
#include "tests/effects/generators/EffectTestSupport.h"
#include "tests/effects/generators/SyntheticAudio.h"

namespace halcyra::test {
namespace {

// One row holds what the tests expect of one class. Rows are filled by position, so a field added
// or moved here changes the meaning of every row in the table.
struct GeneratorCase {
    ShaderType type;
    // A second numbering, separate from the types and taken by makeGenerator. The two overlap: 18
    // is the type of one row and the index of another, so swapped columns can pick a different
    // class instead of finding none.
    ShaderSourceType index;
    const char* settingsName;  // empty: the caller's display name
    bool readsAudio;           // false: the binding sends nothing of the audio source
    // False only for AudioGraph, which draws its waveform with lines; the check for a loaded
    // program is then skipped.
    bool hasProgram;
    // Exact parameter names in the order the settings hold them. They are compared index by index,
    // so a reordered parameter fails even when the set of names is the same.
    std::vector<const char*> labels;
    // Can be lower than the number of labels, because a parameter need not have an oscillator:
    // AudioRain has 30 labels and 27 oscillators.
    int oscillators;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// in every test. A new row at once enters each test that loops over the table; a class that cannot
// meet one of those properties needs an exception there, as types 117 and 155 have.
const std::vector<GeneratorCase>& generatorCases() {
    static const std::vector<GeneratorCase> cases = {
        {138, 71, "Accretion", false, true, {"Brightness"}, 1},
        {117, 60, "Aerogel", false, true, {}, 0},
        {168,
         89,
         "AudioAurora",
         true,
         true,
         {"Ribbon Count", "Wave Speed", "Height", "Thickness", "Color Shift", "Audio Sensitivity", "Brightness",
          "Decay"},
         7},
        {150,
         80,
         "AudioBall",
         true,
         true,
         {"Dot Count", "Ring Radius", "Dot Brightness", "Audio Scale", "Background Color"},
         4},
        {105, 48, "AudioBlocks", true, true, {"Size", "Speed", "Y Spread"}, 3},
        {17, 19, "", true, true, {"Minimum Color", "Maximum Color", "Boost"}, 1},
        {164,
         86,
         "AudioCymatics",
         true,
         true,
         {"Mode Count", "Sharpness", "Scale", "Rotation", "Color Shift", "Audio Sensitivity", "Brightness", "Decay"},
         7},
        {152,
         81,
         "AudioGlowBars",
         true,
         true,
         {"Bar Height", "Bloom Intensity", "Bloom Size", "Background Color", "Boost"},
         4},
        {155,
         84,
         "AudioGraph",
         true,
         false,
         {"Thickness", "Amplitude", "Y Translate", "Stroke", "Stroke Thickness", "Color", "Stroke Color"},
         3},
        {18, 20, "", true, true, {}, 0},
        {154, 83, "AudioOscillator", true, true, {"Base Color", "Outline Color", "Outline Thickness"}, 1},
        {189,
         104,
         "AudioPendulum",
         true,
         true,
         {"Swing", "Kick Punch", "Pendulums", "Camera Drift", "Key Light", "Depth Of Field", "Haze", "Hue Shift",
          "Audio Sensitivity", "Brightness"},
         9},
        {187,
         102,
         "AudioPhasePortrait",
         true,
         true,
         {"Persistence", "Beam Intensity", "Rulings", "Phase Portrait", "Kick Punch", "Figure Size", "Beam Speed",
          "Wave Jitter", "Hue Shift", "Audio Sensitivity", "Brightness"},
         11},
        {185,
         100,
         "AudioPrism",
         true,
         true,
         {"Beam Power", "Dispersion", "Haze", "Glass", "Floor Gloss", "Hue Shift", "Audio Sensitivity", "Brightness"},
         8},
        {169,
         90,
         "AudioPulseGrid",
         true,
         true,
         {"Columns", "Dot Size", "Pulse Strength", "Glow Falloff", "Color Shift", "Audio Sensitivity", "Brightness",
          "Scroll Speed"},
         7},
        {188,
         103,
         "AudioRain",
         true,
         true,
         {"Drive Speed",
          "Direction",
          "Scene",
          "Route Pace",
          "Red Lights",
          "Parallax Depth",
          "Traffic",
          "Streetlights",
          "Headlight Sweeps",
          "Lightning",
          "Rain Amount",
          "Wind Streak",
          "Drop Size",
          "Trail Length",
          "Window Fog",
          "Fog Wipe",
          "Focus",
          "Bokeh Size",
          "Aperture Blades",
          "City Glow",
          "Neon Mix",
          "Interior Glow",
          "Color Temperature",
          "Saturation",
          "Hue Shift",
          "Vignette",
          "Film Grain",
          "Kick Punch",
          "Audio Sensitivity",
          "Brightness"},
         27},
        {184,
         99,
         "AudioSilk",
         true,
         true,
         {"Speed", "Scale", "Ripple", "Sheen", "Gust", "Hue Shift", "Audio Sensitivity", "Brightness"},
         8},
        {186,
         101,
         "AudioSuminagashi",
         true,
         true,
         {"Drop Force", "Kick Punch", "Current", "Gestures", "Shimmer", "Separation", "Tension", "Vignette",
          "Audio Sensitivity"},
         9},
        {16, 18, "", true, true, {"Thickness", "Line Count", "Amplitude", "Speed", "Color Shift", "Glow Intensity"}, 5},
        {165,
         87,
         "Aurora",
         false,
         true,
         {"Speed", "Intensity", "Wave Height", "Color Shift", "Band Count", "Noise Scale"},
         6},
        {116, 59, "Breathe", false, true, {"Zoom", "Warp Speed", "Color Shift"}, 3},
        {148,
         79,
         "Bubbles",
         false,
         true,
         {"Max Iterations", "Near Plane", "Fade Intensity", "Bubble Opacity", "Bubble Size", "Bubble Speed",
          "Color Intensity", "Light Intensity"},
         8},
        {99, 44, "ChromeGrill", false, true, {"Color", "Warp"}, 2},
        {27,
         15,
         "",
         false,
         true,
         {"Speed", "Cloud Scale", "Cloud Dark", "Cloud Light", "Cloud Cover", "Cloud Alpha", "Sky Tint"},
         7},
    };
    return cases;
}

// Names the row in every failure message inside its SCOPED_TRACE. The number is included because
// it is the first column of the table, while some rows carry an empty settingsName.
std::string caseName(const GeneratorCase& c) {
    return shaderTypeName(c.type) + " (" + std::to_string(c.type) + ")";
}

class AudioGeneratorTest : public EffectGlTest {};

// Builds each class twice, by type through makeEffect and by index through makeGenerator, and
// holds both results to the same row. The parameters and oscillators are examined on the first of
// the two only.
TEST_F(AudioGeneratorTest, BothFactoriesMakeEachClassWithItsTypeProgramAndParametersInOrder) {
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        // A JSON number has no "param" object, so there is nothing to restore and the parameters
        // below must stand at their defaults.
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        // A fatal check, since the pointer is dereferenced next. It leaves the whole test, so the
        // rows after a failing one are not examined.
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), c.type);
        EXPECT_EQ(effect->settings()->name, *c.settingsName ? std::string(c.settingsName) : shaderTypeName(c.type));
        if (c.hasProgram) {
            EXPECT_TRUE(effect->program->isLoaded());
        }
        const Settings& settings = *effect->settings();
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(settings.parameters.size(), c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i) {
            const Parameter& p = *settings.parameters[i];
            EXPECT_EQ(p.name, c.labels[i]);
            EXPECT_FLOAT_EQ(p.value, p.defaultValue) << p.name;
            EXPECT_EQ(p.settingsName, settings.name) << p.name;
        }
        // Oscillators follow the order of their Parameters and start switched off.
        ASSERT_EQ(static_cast<int>(settings.oscillators.size()), c.oscillators);
        // This cursor runs through the parameters once and is never set back, which is what proves
        // the order. With oscillators on parameters 0 and 2 it stops at 0, then at 2; a further
        // one on parameter 1 would send it to the end of the list, and the check in the loop
        // fails. Parameters without an oscillator are simply passed over.
        size_t next = 0;
        for (const auto& osc : settings.oscillators) {
            while (next < settings.parameters.size() && settings.parameters[next] != osc->target) ++next;
            EXPECT_LT(next, settings.parameters.size()) << "oscillator out of order";
            EXPECT_FALSE(osc->enabled->boolValue);
        }

        auto generator = makeGenerator(c.index);
        ASSERT_TRUE(generator);
        EXPECT_EQ(generator->type(), c.type);
        EXPECT_EQ(shaderTypeForSourceType(c.index), c.type);
        // With an empty settingsName the expected name comes from the source type's own name
        // function, not from shaderTypeName as above, because each factory is held to the display
        // name of its own numbering.
        EXPECT_EQ(generator->settings()->name,
                  *c.settingsName ? std::string(c.settingsName) : shaderSourceTypeName(c.index));
    }
}

TEST_F(AudioGeneratorTest, ColourDefaultsAndIntOscillatorsAreThoseOfTheTables) {
    // Makes a new node for each call. The return type is a plain auto, so the colour is copied out
    // before the node is destroyed at the end of the lambda.
    auto colour = [](ShaderType type, const char* label) {
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        // An unchecked downcast: it holds only for classes whose settings really are
        // TableSettings, so call this with no other type.
        return static_cast<TableSettings&>(*effect->settings()).color(label);
    };
    // These comparisons are exact. A default written as 100/255, which is about 0.392, would not
    // pass for the 0.39 expected of AudioGraph below.
    EXPECT_EQ(colour(17, "Minimum Color"), (std::array<float, 4>{1, 0.5f, 1, 1}));
    EXPECT_EQ(colour(17, "Maximum Color"), (std::array<float, 4>{0.5f, 1, 1, 1}));
    EXPECT_EQ(colour(155, "Color"), (std::array<float, 4>{0.39f, 0.78f, 1, 1}));
    EXPECT_EQ(colour(155, "Stroke Color"), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(colour(154, "Outline Color"), (std::array<float, 4>{0, 1, 1, 1}));
    EXPECT_EQ(colour(150, "Background Color"), (std::array<float, 4>{0, 0, 0, 1}));
    // The first oscillator of AudioBall and Bubbles drives an Int, and moves its integer mirror.
    for (ShaderType type : {150, 148}) {
        auto effect = makeEffect(type, "id", nlohmann::json(0));
        const Oscillator& first = *effect->settings()->oscillators.front();
        EXPECT_EQ(first.target->type, ParameterType_Int) << type;
        // The maximum is set through setValue, because the point is that intValue follows the
        // float without a separate call.
        first.target->setValue(first.target->max);
        EXPECT_EQ(first.target->intValue, static_cast<int>(first.target->max)) << type;
    }
    auto waveform = makeEffect(16, "id", nlohmann::json(0));
    // The limit is 2 pi rounded to a float, one full turn in radians.
    EXPECT_FLOAT_EQ(static_cast<TableSettings&>(*waveform->settings()).parameter("Color Shift").max, 6.2831855f);
}

// A round trip: change every parameter, serialize, build a second node of the same type from the
// result, and compare the two nodes with each other.
TEST_F(AudioGeneratorTest, SavedSettingsLoadIntoANewNode) {
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        ASSERT_TRUE(effect);
        Settings& settings = *effect->settings();
        // Even positions go to 40 percent of their range and odd ones to the maximum: with a range
        // of 0 to 10 that gives 4 and 10. Neighbours on equal ranges thus differ, and a value
        // restored into the wrong one shows.
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            Parameter& p = *settings.parameters[i];
            if (p.type == ParameterType_Color)
                p.setColor(0.25f, 0.5f, 0.75f, 1.0f);
            else
                p.setValue(p.min + (p.max - p.min) * (i % 2 ? 1.0f : 0.4f));
        }
        // Only the last oscillator is switched on. They start switched off, so finding it on in
        // the second node means the flag came through the saved settings.
        if (!settings.oscillators.empty()) settings.oscillators.back()->enabled->setBoolValue(true);
        const nlohmann::json saved = settings.serialize();
        auto restored = makeEffect(c.type, "id2", saved);
        ASSERT_TRUE(restored);
        const Settings& again = *restored->settings();
        ASSERT_EQ(again.parameters.size(), settings.parameters.size());
        for (size_t i = 0; i < settings.parameters.size(); ++i) {
            // Compared with the value the first node holds, not with the number computed above, so
            // whatever setValue does to its argument does not disturb the comparison.
            EXPECT_FLOAT_EQ(again.parameters[i]->value, settings.parameters[i]->value) << again.parameters[i]->name;
            // The colour is dereferenced for every parameter, whatever its type, so the pointer
            // must be set on those that are not colours too.
            EXPECT_EQ(*again.parameters[i]->color, *settings.parameters[i]->color) << again.parameters[i]->name;
        }
        if (!settings.oscillators.empty()) {
            EXPECT_TRUE(again.oscillators.back()->enabled->boolValue);
        }
    }
}

// The same frame in two forms: the floats serve the checks for finite values and small
// differences, the bytes serve the contact sheets and comparisons in visible levels.
struct Rendered {
    std::vector<float> rgba;  // float canvas, rows top first
    std::vector<uint8_t> bytes;
};

// Renders `frames` frames at 30 per second from global time 1 with the source silent or beating,
// into a new node of the type; keeps the last frame.
Rendered renderRun(ShaderType type, SyntheticAudioSource& source, bool beat, int width, int height, int frames) {
    // A new node for each run keeps followers and other state of an earlier run out of this one.
    // Two runs then see the same times and the same input, and only the audio differs.
    auto effect = makeEffect(type, "id", nlohmann::json(0));
    auto input = std::make_shared<ofFbo>();
    input->allocate(width, height, GL_RGBA);
    input->begin();
    ofClear(0, 0, 0, 255);
    input->end();
    // A float canvas keeps infinities, NaN and values above 1, which an 8-bit canvas could not
    // hold and the checks for finite values would miss.
    auto output = std::make_shared<ofFbo>();
    output->allocate(width, height, GL_RGBA32F);
    // With 31 frames the last one, i = 30, falls at time 2.0, exactly one second after the first.
    for (int i = 0; i < frames; ++i) {
        const float t = 1.0f + static_cast<float>(i) / 30.0f;
        // The global time and the audio are both set to t before the effect is shaded, so that the
        // frame sees a matching pair.
        TimeParameters::instance().time->setValue(t);
        source.write(t, beat);
        // Cleared to transparent before every frame, so a trail in the picture can come only from
        // state the effect keeps itself, not from the previous output.
        output->begin();
        ofClear(0, 0, 0, 0);
        output->end();
        effect->shade(input, output);
    }
    Rendered r;
    // A non-fatal check, because gtest's ASSERT macros need a function returning void. The
    // caller's check of the size catches an empty result.
    EXPECT_TRUE(output->readToPixels(r.rgba));
    r.bytes.resize(r.rgba.size());
    for (size_t i = 0; i < r.rgba.size(); ++i)
        r.bytes[i] = static_cast<uint8_t>(std::clamp(r.rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    return r;
}

// Every class draws a finite, varied picture in silence and with a beat; those that read audio
// draw a different one with the beat. The pictures go to a labelled contact sheet.
TEST_F(AudioGeneratorTest, SilenceAndABeatDrawDifferentPictures) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    ContactSheet sheet(6, 320, 180);
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        const Rendered quiet = renderRun(c.type, *source, false, 320, 180, 31);
        const Rendered loud = renderRun(c.type, *source, true, 320, 180, 31);
        for (const Rendered* r : {&quiet, &loud}) {
            // Checked fatally before the pixels are wrapped, since the width and height given to
            // Pixels must match the length of the data.
            ASSERT_EQ(r->rgba.size(), 320u * 180u * 4u);
            EXPECT_TRUE(std::all_of(r->rgba.begin(), r->rgba.end(), [](float v) { return std::isfinite(v); }));
            Pixels pixels{320, 180, r->bytes};
            EXPECT_FALSE(pixels.isConstant());
        }
        // The mean absolute difference per channel, on a scale where 1 is full brightness. The
        // limit of 0.002 is about half a level of 255; over the 230400 values of one picture the
        // sum must exceed 460.8. Alpha counts as well, so an alpha that stays the same lowers the
        // mean.
        double difference = 0.0;
        for (size_t i = 0; i < quiet.rgba.size(); ++i) difference += std::fabs(quiet.rgba[i] - loud.rgba[i]);
        difference /= static_cast<double>(quiet.rgba.size());
        if (c.readsAudio) {
            EXPECT_GT(difference, 0.002) << "the beat changes nothing";
        } else if (c.type != 117) {  // Aerogel runs on the engine's own clock, so two runs never match
            EXPECT_LT(difference, 1e-6) << "a class that sends no audio changed with it";
        }
        sheet.add(quiet.bytes, shaderTypeName(c.type) + " - silence");
        sheet.add(loud.bytes, shaderTypeName(c.type) + " - beat");
    }
    // Saved after the loop: a failed EXPECT still leaves a sheet to look at, while a failed ASSERT
    // leaves the test before this point.
    sheet.save("audio-generators.png");
}

// Audio Rain answers the music plainly within a second, not only through its slow followers: its
// lights and the city's glow move with the spectrum.
TEST_F(AudioGeneratorTest, AudioRainAnswersTheMusicWithinASecond) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    const Rendered quiet = renderRun(188, *source, false, 320, 180, 31);
    const Rendered loud = renderRun(188, *source, true, 320, 180, 31);
    double levels = 0.0;
    // Works on the clamped bytes, so changes beyond full white count for nothing. The limit of 3
    // levels is about six times stricter than the 0.002 asked of every class that reads audio,
    // which is 0.51 of a level.
    for (size_t i = 0; i < quiet.bytes.size(); ++i) levels += std::abs(int(quiet.bytes[i]) - int(loud.bytes[i]));
    levels /= static_cast<double>(quiet.bytes.size());
    EXPECT_GT(levels, 3.0) << "mean difference in levels of 255";
    ContactSheet sheet(2, 320, 180);
    sheet.add(quiet.bytes, "Audio Rain - silence");
    sheet.add(loud.bytes, "Audio Rain - beat");
    sheet.save("audio-rain-answers.png");
}

// Counts far outside their ranges, as a hand-edited file or a strand may bring them, reach neither a
// loop bound nor a size unclamped: every class still draws finite pixels.
TEST_F(AudioGeneratorTest, CountsOutsideTheirRangesAreClampedBeforeUse) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    // Each label must match a parameter name of its type exactly, because it serves as the key in
    // the saved settings and again for the lookup.
    const std::vector<std::pair<ShaderType, const char*>> counts = {
        {168, "Ribbon Count"},    {150, "Dot Count"}, {164, "Mode Count"}, {189, "Pendulums"},      {169, "Columns"},
        {188, "Aperture Blades"}, {188, "Scene"},     {16, "Line Count"},  {148, "Max Iterations"}, {165, "Band Count"},
    };
    // NaN needs its own turn: comparisons with it are false, so a clamp built from less-than and
    // greater-than, std::clamp included, hands it through unchanged.
    for (float wild : {1e9f, -1e9f, NAN}) {
        for (const auto& [type, label] : counts) {
            SCOPED_TRACE(std::string(label) + " = " + std::to_string(wild));
            // The doubled braces matter: {{"value", wild}} makes an object with one key, whereas
            // {"value", wild} would make an array of two. The settings are passed on in memory, so
            // NaN survives; written out as JSON text it would become null.
            nlohmann::json saved = {{"param", {{label, {{"value", wild}}}}}, {"osc", nlohmann::json::object()}};
            auto effect = makeEffect(type, "id", saved);
            ASSERT_TRUE(effect);
            const TableSettings& settings = static_cast<TableSettings&>(*effect->settings());
            const Parameter& p = settings.parameter(label);
            // NaN fails both of these comparisons, so together they also prove that the clamped
            // value is a number. Nothing here demands that the stored value itself lies in the
            // range.
            EXPECT_GE(settings.clampedValue(label), p.min);
            EXPECT_LE(settings.clampedValue(label), p.max);
            auto input = solidFrame({0, 0, 0, 255}, 64, 36);
            auto output = std::make_shared<ofFbo>();
            output->allocate(64, 36, GL_RGBA32F);
            // Several frames with moving time and a beat, so that state carried over from one
            // frame to the next also meets the wild count.
            for (int i = 0; i < 3; ++i) {
                setTime(1.0f + i / 30.0f);
                source->write(1.0f + i / 30.0f, true);
                effect->shade(input, output);
            }
            std::vector<float> rgba;
            ASSERT_TRUE(output->readToPixels(rgba));
            EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](float v) { return std::isfinite(v); }));
        }
    }
    // Looks at the count inside the simulation, which finite pixels alone would not reveal: 1e9
    // must arrive there as 20, the upper limit.
    auto pendulum =
        makeEffect(189, "id", nlohmann::json::parse(R"({"param": {"Pendulums": {"value": 1e9}}, "osc": {}})"));
    pendulum->shade(solidFrame({0, 0, 0, 255}, 16, 16), solidFrame({0, 0, 0, 0}, 16, 16));
    EXPECT_FLOAT_EQ(std::static_pointer_cast<AudioPendulumShader>(pendulum)->state.count, 20.0f);
}

// Moves the node through its failure and recovery: built without its program it must exist, name
// the missing path on standard output and leave a flat picture; once the program is copied in,
// setup() must bring it to life.
TEST_F(AudioGeneratorTest, AMissingProgramDrawsNothingUntilASetupAfterTheRepair) {
    useTemporaryData();
    std::shared_ptr<Shader> prism;
    const std::string log = captureStdout([&] { prism = makeEffect(185, "id", nlohmann::json(0)); });
    EXPECT_NE(log.find("shaders/AudioPrism"), std::string::npos) << log;
    ASSERT_TRUE(prism);
    // The input is one flat colour, so a picture made without the program stays flat whether it is
    // left empty or filled from the input.
    auto input = solidFrame({200, 10, 10, 255}, 64, 36);
    EXPECT_TRUE(readPixels(*render(*prism, input)).isConstant());
    copyProgram("AudioPrism");
    prism->setup();
    ASSERT_TRUE(prism->program->isLoaded());
    EXPECT_FALSE(readPixels(*render(*prism, input)).isConstant());
}

// Without an audio source the classes still draw; Suminagashi sends zeros, "beatPulse" 0 and "bpm" 120.
TEST_F(AudioGeneratorTest, WithoutASourceEveryClassStillDraws) {
    CurrentAudioSource none(nullptr);
    for (const GeneratorCase& c : generatorCases()) {
        SCOPED_TRACE(caseName(c));
        auto effect = makeEffect(c.type, "id", nlohmann::json(0));
        setTime(2.0f);
        const Pixels pixels = readPixels(*render(*effect, solidFrame({0, 0, 0, 255}, 64, 36)));
        // The one class with an expectation of its own: having no waveform to draw, it must still
        // clear the canvas to opaque black, and a varied picture cannot be asked of it.
        if (c.type == 155)
            EXPECT_EQ(pixels.centre(), (Rgba{0, 0, 0, 255}));  // AudioGraph: cleared, no line
        else
            EXPECT_FALSE(pixels.isConstant());
    }
    // Comes after the loop, because the loop needs the real programs and this switches to a data
    // folder in which only the files written below exist.
    useTemporaryData();
    write("shaders/AudioSuminagashi.vert", testVert);
    // A probe that turns uniforms into colour: audio[0] = 0 gives 0.5 and so 128 in red, beatPulse
    // = 0 gives 0 in green, and bpm = 120 gives 120 / 240 = 0.5, again 128, in blue. The offset in
    // red lets a sample of either sign show.
    write("shaders/AudioSuminagashi.frag",
          probeFrag("uniform float audio[256]; uniform float beatPulse; uniform float bpm;",
                    "vec4(audio[0] + 0.5, beatPulse, bpm / 240.0, 1.0)"));
    // Built only now, since the node has to load the two files just written.
    auto suminagashi = makeEffect(186, "id", nlohmann::json(0));
    const Rgba pixel = readPixels(*render(*suminagashi, solidFrame({0, 0, 0, 255}, 8, 8))).centre();
    EXPECT_TRUE(isNear(pixel, {128, 0, 128, 255})) << describe(pixel);
}

// The bass follower seeds from its first frame and holds through a jump of the global time.
TEST_F(AudioGeneratorTest, ThePrismBassFollowerSeedsThenFollowsAndHoldsOnTimeJumps) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    auto effect = makeEffect(185, "id", nlohmann::json(0));
    auto& prism = static_cast<AudioPrismShader&>(*effect);
    auto input = solidFrame({0, 0, 0, 255}, 16, 16);
    auto output = solidFrame({0, 0, 0, 0}, 16, 16);
    source->write(2.0f, true);  // on the beat
    // The expected level is computed with the same helper over the lowest 8 percent of the
    // spectrum, so the test depends on the band and not on the numbers SyntheticAudioSource
    // writes.
    const float loud = spectrumBandAverage(source->features.row(0), 0.0f, 0.08f);
    setTime(2.0f);
    prism.shade(input, output);
    EXPECT_FLOAT_EQ(prism.bassLevel, loud);
    EXPECT_FLOAT_EQ(prism.frameDt, 0.0f);
    // Silence pulls the follower towards 0. Were it not held through the jump, bassLevel would
    // drop below the loud level here.
    source->write(0.0f, false);
    setTime(2.5f);  // a jump: held
    prism.shade(input, output);
    EXPECT_FLOAT_EQ(prism.bassLevel, loud);
    setTime(2.6f);
    prism.shade(input, output);
    // The step is 0.1, measured from 2.5, so the held frame must still have stored its time;
    // counted from 2.0 the step would be 0.6. The level falls by exp(-0.025), to about 97.5
    // percent.
    EXPECT_NEAR(prism.bassLevel, loud * std::exp(-0.25f * 0.1f), 1e-5f);
    setTime(2.0f);  // backwards: held
    prism.shade(input, output);
    EXPECT_NEAR(prism.bassLevel, loud * std::exp(-0.25f * 0.1f), 1e-5f);
}

// AudioGraph draws the waveform with the kit's lines across the canvas, outline first.
TEST_F(AudioGeneratorTest, TheAudioGraphSpansTheCanvasAtItsHeight) {
    auto source = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource current(source);
    source->write(2.0f, false);  // a silent waveform: the line lies at (1 - "Y Translate") x height
    const std::string saved =
        R"({"param": {"Y Translate": {"value": 0.25}, "Thickness": {"value": 4}, "Stroke": {"value": 1},
             "Stroke Thickness": {"value": 3}}, "osc": {}})";
    auto graph = makeEffect(155, "id", nlohmann::json::parse(saved));
    auto input = solidFrame({0, 0, 0, 255}, 16, 16);  // the canvas, not the input, sets the extent
    auto canvas = solidFrame({0, 0, 0, 0}, 200, 100);
    graph->shade(input, canvas);
    const Pixels pixels = readPixels(*canvas);
    // Samples near both edges and in the middle, so a line that covers only part of the width
    // fails.
    for (int x : {10, 100, 190}) {
        // Row 75 is (1 - 0.25) x 100. The colour is the default, 0.39 and 0.78 of 255, or 99 and
        // 199; were the outline drawn last, this pixel would be white.
        EXPECT_TRUE(isNear(pixels.at(x, 75), {99, 199, 255, 255}, 2)) << x << describe(pixels.at(x, 75));
        // Four rows below the centre the 4-wide line has ended, and the outline must still show.
        EXPECT_TRUE(isNear(pixels.at(x, 79), {255, 255, 255, 255}, 2)) << x << describe(pixels.at(x, 79));
        // The canvas began transparent, so an opaque black pixel away from the line shows that the
        // node clears it.
        EXPECT_TRUE(isNear(pixels.at(x, 30), {0, 0, 0, 255})) << x;
    }
    // Without the outline only the line itself shows.
    static_cast<TableSettings&>(*graph->settings()).parameter("Stroke Thickness").setValue(0.0f);
    // Draws into the same canvas again, so the white left at row 79 by the first pass must also be
    // cleared away.
    graph->shade(input, canvas);
    EXPECT_TRUE(isNear(readPixels(*canvas).at(100, 79), {0, 0, 0, 255})) << describe(readPixels(*canvas).at(100, 79));
}

}  // namespace
}  // namespace halcyra::test
