// Every effect type of the catalogue, generators, filters and mixers alike, as a performer meets it:
// bad numbers in every knob, every offered choice and colour, and scenes over a long evening. One
// GL context and small frames keep the whole walk quick.
//
// Sections: Support, Blur, Bad input, Knobs that act, Scenes over an evening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/effects/generators/ShaderTypes.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Settings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/NumberConversion.h"
#include "tests/effects/filters/FilterContactSheet.h"
#include "tests/effects/generators/EffectTestSupport.h"
#include "tests/effects/generators/SyntheticAudio.h"
#include "tests/effects/mixers/MixerTestSupport.h"

namespace halcyra::test {
namespace {

// ---- Support ---------------------------------------------------------------------------------

constexpr int kWidth = 64;
constexpr int kHeight = 36;

std::vector<ShaderType> everyEffectType() {
    std::vector<ShaderType> types;
    for (ShaderType type = 1; type <= 189; ++type)
        if (effectClassAvailable(type)) types.push_back(type);
    return types;
}

// Every generator scene's effect type, each once.
std::vector<ShaderType> everyGeneratorType() {
    std::vector<ShaderType> types;
    std::set<ShaderType> seen;
    for (ShaderSourceType index = 0; index <= 104; ++index) {
        const ShaderType type = shaderTypeForSourceType(index);
        if (effectClassAvailable(type) && seen.insert(type).second) types.push_back(type);
    }
    return types;
}

// The mean absolute difference of two frames' colour channels, 0 to 255.
double meanDifference(const Pixels& a, const Pixels& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / (static_cast<double>(a.rgba.size()) * 0.75);
}

// The widest spread of any colour channel over the frame: 0 for a blank frame of one colour.
int channelSpread(const Pixels& p) {
    int spread = 0;
    for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (size_t i = ch; i < p.rgba.size(); i += 4) {
            lo = std::min(lo, int(p.rgba[i]));
            hi = std::max(hi, int(p.rgba[i]));
        }
        spread = std::max(spread, hi - lo);
    }
    return spread;
}

// Knobs that showed no change in this walk and are still to be looked at: they need the feedback
// history, which the walk does not give. Listed, not hidden, so that the walk still holds every
// other knob and a fixed one can leave the list.
bool isKnownInert(const std::string& effect, const std::string& knob) {
    static const std::set<std::pair<std::string, std::string>> inert = {
        {"Feedback", "Source"}, {"Feedback", "Blend Mode"},
    };
    return inert.count({effect, knob}) != 0;
}

// Knobs the walk sets before it looks at an effect's other knobs, which only show with them: the
// shape smaller than the small frame (its stroke and background show), the transformed picture
// smaller than the frame (its placing and background show), the graph's outline on, and fewer
// spectrum bars (256 bars over the half of a 64-pixel frame fall between its pixels).
const std::vector<std::tuple<std::string, std::string, float>>& stagedKnobs() {
    static const std::vector<std::tuple<std::string, std::string, float>> staged = {
        {"Simple Shape", "Scale", 0.2f},
        {"Transform", "Scale", 0.5f},
        {"Transform", "Background Enabled", 1.0f},
        {"AudioGraph", "Stroke", 1.0f},
        {"Frequency Visualizer", "Vertical Bars", 32.0f},
    };
    return staged;
}

// A fresh effect of `type` with its staged knobs set.
std::shared_ptr<Shader> makeStaged(ShaderType type, const std::string& id) {
    auto effect = makeEffect(type, id, nlohmann::json(0));
    if (!effect) return effect;
    for (const auto& [name, knob, value] : stagedKnobs())
        if (name == shaderTypeName(type))
            for (const auto& parameter : effect->settings()->parameters)
                if (parameter->name == knob) parameter->setValue(value);
    return effect;
}

// Scenes still by design at their defaults: a flat colour (Color Overlay), bars with no clock
// (Simple Bars) and a shape whose "Auto-Rotate" is 0 (Simple Shape) move only with their knobs or
// oscillators. They are held to drawing a picture all the same.
bool isStillByDesign(const std::string& scene) {
    static const std::set<std::string> still = {"Color Overlay", "Simple Shape", "Simple Bars"};
    return still.count(scene) != 0;
}

bool isNumeric(const Parameter& p) {
    return p.type != ParameterType_Text;
}

// Writes `x` into the value and both mirrors as a file, a driver or a bad entry could leave them.
void setRaw(Parameter& p, float x) {
    p.value = x;
    p.intValue = clampedInt(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    p.boolValue = x > 0.0001f;
}

struct Saved {
    float value;
    int32_t intValue;
    bool boolValue;
};

// The values no knob should ever meet but every knob may.
const std::vector<float>& badValues() {
    static const std::vector<float> values = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        1e30f,
        -1e30f,
        static_cast<float>(std::numeric_limits<int32_t>::max()),
        static_cast<float>(std::numeric_limits<int32_t>::min()),
        3e9f,
    };
    return values;
}

// The share of pixels whose alpha or colour is not zero.
double coverage(const Pixels& p) {
    size_t lit = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        if (p.rgba[i] || p.rgba[i + 1] || p.rgba[i + 2] || p.rgba[i + 3]) ++lit;
    return p.rgba.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(p.rgba.size() / 4);
}

class EffectCatalogueTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (!gl.isValid()) return;
        // A colour ramp, so filters have edges and colours to work on, with a transparent edge.
        std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* px = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                px[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
                px[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
                px[2] = static_cast<uint8_t>(((x / 8 + y / 8) % 2) * 200 + 30);
                px[3] = x < kWidth - 8 ? 255 : 0;  // a transparent edge, for what shows through
            }
        input = std::make_shared<ofFbo>();
        ASSERT_TRUE(input->allocate(kWidth, kHeight, GL_RGBA));
        ASSERT_TRUE(input->getTexture().loadData(rgba.data(), kWidth, kHeight, GL_RGBA));
        // The second input of the mixers: the ramp turned round, its colours swapped, opaque.
        std::vector<uint8_t> other(rgba.size());
        for (size_t pixel = 0; pixel < other.size() / 4; ++pixel) {
            const uint8_t* from = &rgba[rgba.size() - 4 * (pixel + 1)];
            uint8_t* to = &other[4 * pixel];
            to[0] = from[2], to[1] = from[0], to[2] = from[1], to[3] = 255;
        }
        second = std::make_shared<ofFbo>();
        ASSERT_TRUE(second->allocate(kWidth, kHeight, GL_RGBA));
        ASSERT_TRUE(second->getTexture().loadData(other.data(), kWidth, kHeight, GL_RGBA));
    }
    void TearDown() override {
        releaseConnectedFrames();
        EffectGlTest::TearDown();
    }

    // A frame of `effect` with nothing changed but what the caller just set: rendered twice, so an
    // effect that settles over a frame (weights, a chosen texture) shows its settled picture.
    static Pixels settled(Shader& effect, const std::shared_ptr<ofFbo>& input) {
        render(effect, input);
        return readPixels(*render(effect, input));
    }

    std::shared_ptr<ofFbo> input;
    std::shared_ptr<ofFbo> second;
};

// ---- Blur ------------------------------------------------------------------------------------

// At its widest, Blur spreads a small bright disc (smaller than the old tap spacing of 37 px) into one smooth hump: along a line through the
// centre the brightness never rises again on the way out by more than 5% of the peak (the old
// nine taps made a ring of copies three quarters as bright as the centre; the scratch buffer's
// 8 bits leave ripples of a few percent).
TEST_F(EffectCatalogueTest, BlurAtFullAmountIsOneSmoothHump) {
    constexpr int size = 320;
    std::vector<uint8_t> rgba(size * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool inDisc = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) <= 144;
            uint8_t* px = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            px[0] = px[1] = px[2] = inDisc ? 255 : 0;
            px[3] = 255;
        }
    auto disc = std::make_shared<ofFbo>();
    ASSERT_TRUE(disc->allocate(size, size, GL_RGBA));
    ASSERT_TRUE(disc->getTexture().loadData(rgba.data(), size, size, GL_RGBA));
    auto blur = makeEffect(101, "blur", nlohmann::json(0));
    ASSERT_TRUE(blur);
    for (const auto& parameter : blur->settings()->parameters)
        if (parameter->name == "Amount") parameter->setValue(100.0f);
    auto output = std::make_shared<ofFbo>();
    ASSERT_TRUE(output->allocate(size, size, GL_RGBA32F));
    blur->shade(disc, output);
    std::vector<float> pixels;
    ASSERT_TRUE(output->readToPixels(pixels));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size) * size * 4);
    const float* row = &pixels[static_cast<size_t>(size / 2) * size * 4];
    const float peak = row[(size / 2) * 4];
    EXPECT_GT(peak, 0.01f) << "row max " << *std::max_element(pixels.begin(), pixels.end());
    for (int x = size / 2 + 1; x < size - 1; ++x)
        EXPECT_LE(row[x * 4], row[(x - 1) * 4] + peak * 0.05f) << "rises again " << x - size / 2 << " px out";
}

// ---- Bad input -------------------------------------------------------------------------------

// Each numeric knob of every effect, one at a time, set to NaN, the infinities, huge values and the
// int limits: the effect renders a frame of its size every time and, back at its defaults, draws
// again.
TEST_F(EffectCatalogueTest, EveryEffectRendersWithBadNumbersInEveryKnob) {
    setTime(3.0f);
    // The scenes that follow the wall clock (Full House) draw the same picture before and after.
    ofSetElapsedTimeSource([] { return 3.0; });
    for (ShaderType type : everyEffectType()) {
        SCOPED_TRACE(shaderTypeName(type));
        auto effect = makeEffect(type, "bad", nlohmann::json(0));
        ASSERT_TRUE(effect);
        const double before = coverage(readPixels(*render(*effect, input)));
        for (const auto& parameter : effect->settings()->parameters) {
            if (!isNumeric(*parameter)) continue;
            SCOPED_TRACE(parameter->name);
            const Saved saved{parameter->value, parameter->intValue, parameter->boolValue};
            for (float x : badValues()) {
                setRaw(*parameter, x);
                auto output = render(*effect, input);
                effect->shade(input, output);
                const Pixels pixels = readPixels(*output);
                EXPECT_EQ(pixels.rgba.size(), static_cast<size_t>(kWidth) * kHeight * 4) << x;
            }
            parameter->value = saved.value;
            parameter->intValue = saved.intValue;
            parameter->boolValue = saved.boolValue;
        }
        // Every knob bad at once, through a set-up (where counts and sizes are read).
        for (float x : badValues()) {
            for (const auto& parameter : effect->settings()->parameters)
                if (isNumeric(*parameter)) setRaw(*parameter, x);
            effect->setup();
            render(*effect, input);
        }
        for (const auto& parameter : effect->settings()->parameters) parameter->resetValue();
        effect->setup();
        render(*effect, input);
        const double after = coverage(readPixels(*render(*effect, input)));
        if (before > 0.5) {
            EXPECT_GT(after, 0.5) << "draws nothing after bad input";
        }
    }
    ofSetElapsedTimeSource({});
}

// A saved workspace with huge numbers in every knob builds every effect, which then renders.
TEST_F(EffectCatalogueTest, EveryEffectLoadsHugeSavedNumbers) {
    setTime(3.0f);
    for (ShaderType type : everyEffectType()) {
        SCOPED_TRACE(shaderTypeName(type));
        auto fresh = makeEffect(type, "fresh", nlohmann::json(0));
        ASSERT_TRUE(fresh);
        for (double x : {3e9, -3e9, 1e30, -1e30, 2147483647.0, -2147483648.0}) {
            nlohmann::json param = nlohmann::json::object();
            for (const auto& parameter : fresh->settings()->parameters)
                if (isNumeric(*parameter)) {
                    param[parameter->name] = {{"value", x}, {"intValue", clampedInt(x, INT32_MIN, INT32_MAX)}};
                }
            auto effect = makeEffect(type, "saved", nlohmann::json{{"param", param}, {"osc", nlohmann::json::object()}});
            ASSERT_TRUE(effect) << x;
            render(*effect, input);
            const Pixels pixels = readPixels(*render(*effect, input));
            EXPECT_EQ(pixels.rgba.size(), static_cast<size_t>(kWidth) * kHeight * 4) << x;
        }
    }
}

// ---- Knobs that act --------------------------------------------------------------------------

// Each option of every offered choice, and every colour knob, changes the picture of the ramp (or
// of the scene) by more than the effect's own frame-to-frame motion.
TEST_F(EffectCatalogueTest, EveryChoiceAndColourKnobChangesThePicture) {
    setTime(3.0f);
    ContactSheet sheet(8, kWidth, kHeight);
    for (ShaderType type : everyEffectType()) {
        SCOPED_TRACE(shaderTypeName(type));
        auto effect = makeStaged(type, "knobs");
        ASSERT_TRUE(effect);
        connectFrame(effect, 1, second);  // read by the mixers alone
        const Pixels base = settled(*effect, input);
        // Stateful effects (simulations, feedback, clocks of their own) move between frames anyway.
        const double motion = meanDifference(base, settled(*effect, input));
        const double threshold = 2.0 * motion + 0.4;
        for (const auto& parameter : effect->settings()->parameters) {
            if (parameter->hidden) continue;
            const float was = parameter->value;
            const auto colour = *parameter->color;
            if (isKnownInert(shaderTypeName(type), parameter->name)) continue;
            if (!parameter->options.empty()) {
                SCOPED_TRACE(parameter->name);
                const int32_t current = indexIn(was, parameter->options.size());
                // One other option may show what the default shows (a texture choice offers the
                // effect's own texture among the library's).
                int sameAsDefault = 0;
                for (size_t option = 0; option < parameter->options.size(); ++option) {
                    if (static_cast<int32_t>(option) == current) continue;
                    parameter->setIntValue(static_cast<int32_t>(option));
                    const Pixels shown = settled(*effect, input);
                    if (meanDifference(base, shown) <= threshold) ++sameAsDefault;
                    EXPECT_LE(sameAsDefault, 1) << parameter->options[option];
                    if (option == parameter->options.size() - 1)
                        sheet.add(shaderTypeName(type) + " " + parameter->name + " " + parameter->options[option], shown);
                }
            } else if (parameter->type == ParameterType_Color) {
                SCOPED_TRACE(parameter->name);
                const bool isBright = colour[0] + colour[1] + colour[2] > 1.5f;
                parameter->setColor(isBright ? 0.1f : 0.9f, isBright ? 0.8f : 0.2f, isBright ? 0.2f : 0.7f, 1.0f);
                const Pixels shown = settled(*effect, input);
                EXPECT_GT(meanDifference(base, shown), threshold);
                sheet.add(shaderTypeName(type) + " " + parameter->name, shown);
            } else if (parameter->type == ParameterType_Float && parameter->name.ends_with("Color")) {
                // A colour carried by a Float row: its slider must reach the picture.
                SCOPED_TRACE(parameter->name);
                double widest = 0;
                for (float end : {parameter->min, parameter->max}) {
                    parameter->setValue(end);
                    widest = std::max(widest, meanDifference(base, settled(*effect, input)));
                }
                EXPECT_GT(widest, threshold);
            } else {
                continue;
            }
            parameter->setValue(was);
            parameter->setColor(colour[0], colour[1], colour[2], colour[3]);
            settled(*effect, input);
        }
    }
    if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(sheet.save(std::filesystem::path(folder) / "catalogue-choices-and-colours.png"));
    }
}

// ---- Scenes over an evening ------------------------------------------------------------------

// Every generator scene at global times 0, 60, 600 and 3600 s draws a picture (not one colour) that
// moves (two frames half a second apart differ).
TEST_F(EffectCatalogueTest, EverySceneDrawsAMovingPictureForAnHour) {
    // Music playing: the audio scenes are meant to be heard as well as seen.
    auto music = std::make_shared<SyntheticAudioSource>();
    CurrentAudioSource playing(music);
    for (float seconds : {0.0f, 60.0f, 600.0f, 3600.0f}) {
        SCOPED_TRACE(seconds);
        ContactSheet sheet(10, kWidth, kHeight);
        for (ShaderType type : everyGeneratorType()) {
            SCOPED_TRACE(shaderTypeName(type));
            auto scene = makeStaged(type, "scene");
            ASSERT_TRUE(scene);
            // A frame at global time `t`. The scenes with clocks of their own read the kit's clock:
            // it moves with the global one.
            auto frameAt = [&](float t) {
                ofSetElapsedTimeSource([t] { return static_cast<double>(t); });
                setTime(t);
                // The beat at 144 BPM: half a second is not a whole number of beats, so a scene that
                // follows the sound alone does not show the same beat twice.
                music->write(t * 1.2f, true);
                return render(*scene, input);
            };
            frameAt(seconds);
            const Pixels first = readPixels(*frameAt(seconds));
            // Half a second on, played at 30 frames a second as the engine plays it: the scenes that
            // step by the time between frames (simulations, their own clocks) pass over a jump.
            for (int frame = 1; frame < 15; ++frame) frameAt(seconds + static_cast<float>(frame) / 30.0f);
            const Pixels second = readPixels(*frameAt(seconds + 0.5f));
            sheet.add(shaderTypeName(type), first);
            EXPECT_GT(channelSpread(first), 12) << "blank";
            if (isStillByDesign(shaderTypeName(type))) continue;
            EXPECT_GT(meanDifference(first, second), 0.05) << "frozen";
        }
        ofSetElapsedTimeSource({});
        if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
            EXPECT_TRUE(sheet.save(std::filesystem::path(folder) /
                                   ("catalogue-scenes-at-" + std::to_string(static_cast<int>(seconds)) + "s.png")));
        }
    }
}

}  // namespace
}  // namespace halcyra::test
