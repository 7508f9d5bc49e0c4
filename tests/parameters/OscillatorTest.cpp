/*
 * Checks oscillators directly, without the service: a test sets the kit clock by hand, calls
 * tick() and reads what arrived in the target parameter. Fixed phase, frequency and output range
 * make that value predictable, so each wave shape can be compared with numbers worked out
 * beforehand. Further tests cover the mapping into the target range, the limits of the plot
 * histories, and the registry's counts of live objects, which must return to their starting point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/ObjectRegistry.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace {

constexpr float pi = 3.14159265f;

// Drives the kit clock by hand for the duration of a test.
class FixedClock {
public:
    // The lambda holds this, so the clock must stay at one address while it is installed. The
    // destructor takes it out again, also when an ASSERT leaves the test early.
    FixedClock() {
        ofSetElapsedTimeSource([this] { return seconds; });
    }
    ~FixedClock() { ofSetElapsedTimeSource({}); }
    double seconds = 0.0;
};

// An enabled oscillator with phase 0 and frequency 1, so the angle equals the clock's seconds.
std::shared_ptr<WaveformOscillator> makeOscillator(const std::shared_ptr<Parameter>& target, int shape) {
    auto osc = std::make_shared<WaveformOscillator>(target);
    // The constructor picks a phase between 0 and 2 pi, which would shift every expected value.
    osc->phase = 0.0f;
    osc->waveShape->setIntValue(shape);
    osc->enabled->setBoolValue(true);
    return osc;
}

// With outputs -1..1 over a wide target range the target receives the wave value itself.
float waveAt(int shape, float angle) {
    FixedClock clock;
    clock.seconds = angle;
    // The mapping is lo + (w + 1) / 2 * (hi - lo), which with -1 and 1 gives w back. The range of
    // -10 to 10 leaves room for Exp Sine, whose peak of about 2.718 would be cut off by a range
    // ending at 1.
    auto target = std::make_shared<Parameter>("Speed", 0.0f, -10.0f, 10.0f, ParameterType_Float);
    auto osc = makeOscillator(target, shape);
    osc->minOutput->setValue(-1.0f);
    osc->maxOutput->setValue(1.0f);
    osc->tick();
    return target->value;
}

struct ShapeCase {
    float angle;
    float wave;
};

TEST(OscillatorTest, WaveShapesAtFixedAngles) {
    // Exp Sine is the sine times its own exponential: 1 * e at pi / 2 and -1 * 1 / e at 3 * pi /
    // 2.
    const float e = std::exp(1.0f);
    // The position of a row is the shape number, so the rows must keep the order of
    // waveShapeNames. Square is not tested at 0 or pi, where it jumps. Harmonic adds sines of 1, 2
    // and 3 times the angle with weights 1, 0.5 and 0.25 and divides by 1.75; at pi / 2 that is (1
    // + 0 - 0.25) / 1.75. Bitcrushed rounds to sevenths: sin(0.53) is about 0.506, times 7 is
    // 3.54, which gives 4 / 7. Noise Sine is empty because its values depend on ofNoise.
    const std::vector<std::vector<ShapeCase>> shapes = {
        /* Sine */ {{0, 0}, {pi / 2, 1}, {pi, 0}, {3 * pi / 2, -1}},
        /* Square */ {{0.1f, 1}, {pi / 2, 1}, {4, -1}, {3 * pi / 2, -1}},
        /* Sawtooth */ {{0, -1}, {pi / 2, -0.5f}, {pi, 0}, {3 * pi / 2, 0.5f}},
        /* Triangle */ {{0, 1}, {pi / 2, 0}, {pi, -1}, {3 * pi / 2, 0}},
        /* Pulse Train */ {{0, 1}, {0.5f, 1}, {0.7f, -1}, {pi, -1}},
        /* Exp Sine */ {{0, 0}, {pi / 2, e}, {3 * pi / 2, -1 / e}},
        /* Harmonic */ {{0, 0}, {pi / 2, 0.75f / 1.75f}, {pi / 4, (0.5f + 0.70710678f + 0.25f * 0.70710678f) / 1.75f}},
        /* Rectified */ {{0, -1}, {pi / 2, 1}, {pi / 6, 0}, {3 * pi / 2, 1}},
        /* Noise Sine */ {},
        /* Bitcrushed */ {{pi / 2, 1}, {0.53f, 4.0f / 7.0f}, {0, 0}, {3 * pi / 2, -1}},
        /* Moire */ {{0, 0}, {pi / 2, 0.5f * std::sin(1.05f * pi / 2) + 0.5f}},
    };
    // The loop indexes both lists, so a shape added without a row here has to stop the test first.
    ASSERT_EQ(shapes.size(), waveShapeNames.size());
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        for (const auto& c : shapes[shape]) {
            SCOPED_TRACE(testing::Message() << waveShapeNames[shape] << " at " << c.angle);
            EXPECT_NEAR(waveAt(static_cast<int>(shape), c.angle), c.wave, 1e-5f);
        }
    }
    // Noise Sine moves with the clock even at frequency 0.
    for (float t : {0.0f, 3.0f, 17.5f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(waveAt(WaveShape_NoiseSine, t), std::sin(5.0f * ofNoise(0.1f * t) + t), 1e-5f);
    }
    // There are eleven shapes, 0 to 10, so these lie just past either end and give a wave of 0. At
    // angle 1 a fallback to Sine would show as about 0.84.
    for (int outside : {11, -1}) EXPECT_EQ(waveAt(outside, 1.0f), 0.0f);
}

TEST(OscillatorTest, OutputsMapAndClampToTheTargetRange) {
    FixedClock clock;
    auto target = std::make_shared<Parameter>("Speed", 0.0f, 0.0f, 1.0f, ParameterType_Float);
    auto osc = makeOscillator(target, WaveShape_Sine);
    EXPECT_FLOAT_EQ(osc->minOutput->value, 0.3f);
    EXPECT_FLOAT_EQ(osc->maxOutput->value, 0.7f);
    EXPECT_EQ(osc->frequency->max, 12.0f);  // the panels' slider range

    struct Case {
        float minOutput, maxOutput, angle, expected;
    };
    // With 0.3 and 0.7, w = 0 gives 0.3 + 0.5 * 0.4 = 0.5 and w = 1 gives 0.7. In the reversed
    // rows the larger output still acts as the high end, so w = 1 gives 0.8, not 0.2.
    const Case cases[] = {
        {0.3f, 0.7f, 0, 0.5f},
        {0.3f, 0.7f, pi / 2, 0.7f},
        {0.8f, 0.2f, pi / 2, 0.8f},
        {0.8f, 0.2f, 0, 0.5f},
    };
    for (const auto& c : cases) {
        osc->minOutput->setValue(c.minOutput);
        osc->maxOutput->setValue(c.maxOutput);
        clock.seconds = c.angle;
        osc->tick();
        EXPECT_NEAR(target->value, c.expected, 1e-6f);
    }
    osc->waveShape->setIntValue(WaveShape_ExpSine);  // w = e overshoots hi but stays in range
    osc->minOutput->setValue(0.3f);
    osc->maxOutput->setValue(0.7f);
    clock.seconds = pi / 2;
    // The mapping gives 0.3 + (e + 1) / 2 * 0.4, about 1.04, which is cut to the target's maximum
    // of 1.
    osc->tick();
    EXPECT_FLOAT_EQ(target->value, 1.0f);
    EXPECT_TRUE(target->boolValue);

    auto intTarget = std::make_shared<Parameter>("Count", 0.0f, 0.0f, 10.0f, ParameterType_Int);
    // The clock still stands at pi / 2, so the wave is 1 and the target gets the upper default
    // output: 5 + 0.2 * 10 = 7.
    auto intOsc = makeOscillator(intTarget, WaveShape_Sine);
    intOsc->tick();
    EXPECT_FLOAT_EQ(intTarget->value, 7.0f);
    EXPECT_EQ(intTarget->intValue, 7);

    osc->enabled->setBoolValue(false);
    target->setValue(0.123f);
    osc->tick();
    EXPECT_FLOAT_EQ(target->value, 0.123f);
}

TEST(OscillatorTest, FrequencyZeroHoldsThePhaseAngle) {
    FixedClock clock;
    auto target = std::make_shared<Parameter>("Speed", 0.0f, -1.0f, 1.0f, ParameterType_Float);
    auto osc = makeOscillator(target, WaveShape_Sine);
    osc->minOutput->setValue(-1.0f);
    osc->maxOutput->setValue(1.0f);
    osc->frequency->setValue(0.0f);
    osc->phase = pi / 2;
    for (double t : {0.0, 5.0, 100.0}) {
        clock.seconds = t;
        osc->tick();
        EXPECT_FLOAT_EQ(target->value, 1.0f);
    }
}

TEST(OscillatorTest, PlotHistoriesAreCapped) {
    FixedClock clock;
    auto target = std::make_shared<Parameter>("Speed", ParameterType_Float);
    auto wave = makeOscillator(target, WaveShape_Sine);
    // Points use the clock's seconds as x. Of 0 to 1004, the first five are dropped and 5 to 1004
    // remain.
    for (int i = 0; i < 1005; ++i) {
        clock.seconds = i;
        wave->tick();
    }
    ASSERT_EQ(wave->history.size(), 1000u);
    EXPECT_EQ(wave->history.front().x, 5.0f);  // the oldest were dropped
    EXPECT_EQ(wave->history.back().x, 1004.0f);

    auto feature = std::make_shared<Parameter>("Loudness", 0.25f, ParameterType_Float);
    auto values = std::make_shared<ValueOscillator>(feature);
    EXPECT_EQ(values->type(), OscillatorType_Value);
    for (int i = 1; i <= 400; ++i) values->tick();
    EXPECT_EQ(values->values.size(), 400u);
    // Unlike the waveform history, a full list of 400 is emptied at once; tick 401 then stores its
    // own value, leaving one.
    values->tick();
    EXPECT_EQ(values->values.size(), 1u);
    EXPECT_EQ(values->lastValue, 0.25f);

    auto pulse = std::make_shared<PulseOscillator>(feature);
    EXPECT_EQ(pulse->type(), OscillatorType_Pulse);
    pulse->tick();
    EXPECT_TRUE(pulse->history.empty());  // not recording at construction
    pulse->recording = true;
    // The counter is static, shared by pulse oscillators, so it is reset before counting. It goes
    // up before a point is stored, giving x from 1 to 600. Tick 601 empties the history, sets the
    // counter back to 0 and adds no point.
    PulseOscillator::pointCounter = 0.0f;
    for (int i = 0; i < 600; ++i) pulse->tick();
    EXPECT_EQ(pulse->history.size(), 600u);
    EXPECT_EQ(pulse->history.back().x, 600.0f);
    pulse->tick();
    EXPECT_TRUE(pulse->history.empty());
    EXPECT_EQ(PulseOscillator::pointCounter, 0.0f);
}

TEST(OscillatorTest, ConstructionAndRegistryCounts) {
    auto live = [](const char* name) {
        auto counts = nlohmann::json::parse(ObjectRegistry::instance().toJson())["live"];
        return counts.contains(name) ? counts[name].get<int>() : 0;
    };
    // Counts are compared with these baselines because other live objects may already be
    // registered. A derived oscillator counts under its own name and under "Oscillator", hence the
    // two added there below.
    int oscillators = live("Oscillator"), waveforms = live("WaveformOscillator"), parameters = live("Parameter");
    {
        auto target = std::make_shared<Parameter>("Speed", 0.0f, 2.0f, 4.0f, ParameterType_Float);
        auto wave = std::make_shared<WaveformOscillator>(target);
        auto values = std::make_shared<ValueOscillator>(target);
        EXPECT_EQ(live("Oscillator"), oscillators + 2);
        EXPECT_EQ(live("WaveformOscillator"), waveforms + 1);
        EXPECT_EQ(live("Parameter"), parameters + 7);  // target, two "enabled", four of the waveform

        EXPECT_EQ(wave->type(), OscillatorType_Waveform);
        EXPECT_FALSE(wave->enabled->boolValue);
        EXPECT_EQ(wave->enabled->type, ParameterType_Internal);
        // The default outputs lie a fifth of the range either side of its middle: 3 - 0.2 * 2 =
        // 2.6 and 3 + 0.2 * 2 = 3.4.
        EXPECT_FLOAT_EQ(wave->minOutput->value, 2.6f);
        EXPECT_FLOAT_EQ(wave->maxOutput->value, 3.4f);
        EXPECT_EQ(wave->minOutput->min, 2.0f);
        EXPECT_EQ(wave->waveShape->type, ParameterType_Float);
        EXPECT_GE(wave->phase, 0.0f);
        EXPECT_LT(wave->phase, 6.2831855f);
        // The vector comparison fixes the order too, and shows that waveShape and enabled are left
        // out of this list.
        EXPECT_EQ(wave->parameters,
                  (std::vector<std::shared_ptr<Parameter>>{wave->minOutput, wave->maxOutput, wave->frequency}));
        EXPECT_EQ(wave->yRange, (std::pair<float, float>{2.0f, 4.0f}));
        EXPECT_EQ(values->xRange, (std::pair<float, float>{0.0f, 400.0f}));
    }
    // Back at the baseline, so no reference cycle between an oscillator and its parameters keeps
    // them alive.
    EXPECT_EQ(live("Oscillator"), oscillators);
    EXPECT_EQ(live("WaveformOscillator"), waveforms);
    EXPECT_EQ(live("Parameter"), parameters);
}

}  // namespace
