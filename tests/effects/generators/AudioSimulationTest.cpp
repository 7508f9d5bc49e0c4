// The audio helpers and the CPU simulations of the audio-reactive generators, on injected time and
// injected audio: tables of transitions, no GL.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/effects/generators/AudioHelpers.h"
#include "engine/effects/generators/AudioPendulumShader.h"
#include "engine/effects/generators/AudioPhasePortraitShader.h"
#include "engine/effects/generators/AudioRainShader.h"
#include "engine/effects/generators/AudioSilkShader.h"

namespace halcyra::test {
namespace {

using Block = std::array<float, 1024>;

// As a spectrum this gives every band the average v; as a waveform its RMS level is the magnitude
// of v.
Block constant(float v) {
    Block b;
    b.fill(v);
    return b;
}
// The period is in samples and need not be whole. The phase of 0.3 starts the wave away from a
// zero crossing, so nothing can rely on the block beginning at zero.
Block sine(double period, float amplitude) {
    Block b;
    for (int i = 0; i < 1024; ++i) b[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * i / period + 0.3));
    return b;
}
const Block kSilence = constant(0.0f);
// A spectrum loud enough for full presence (every eighth bin sums well past 0.4).
const Block kLoud = constant(0.5f);

TEST(AudioHelpers, SpectrumBandAverageSamplesEightBinsEdgesIncluded) {
    // Each bin holds its own number, so the average reveals which bins were read.
    Block ramp;
    for (int k = 0; k < 1024; ++k) ramp[k] = static_cast<float>(k);
    struct Case {
        float lo, hi, mean;
    };
    // The eight positions lie at sevenths of the band and are scaled by 255 and cut to whole bins.
    // From 0 to 1 the second is 255 / 7 = 36.4, so bin 36; from 0 to 0.08 the band ends at 20.4,
    // so bin 20. The row with 1e30 matters because converting a float that large to an int is
    // undefined, so the limit has to come before the conversion.
    const std::vector<Case> cases = {
        {0.0f, 1.0f, (0 + 36 + 72 + 109 + 145 + 182 + 218 + 255) / 8.0f},
        {0.5f, 0.5f, 127.0f},
        {0.0f, 0.08f, (0 + 2 + 5 + 8 + 11 + 14 + 17 + 20) / 8.0f},
        {-1.0f, 2.0f, (0 + 0 + 0 + 72 + 182 + 255 * 3) / 8.0f},  // outside the spectrum: bins 0 and 255
        {-1e30f, 1e30f, (0 * 4 + 255 * 4) / 8.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(spectrumBandAverage(ramp.data(), c.lo, c.hi), c.mean) << c.lo << " to " << c.hi;
}

TEST(AudioHelpers, EstimateAudioPeriodFindsATonesPeriodWithinOneSample) {
    for (double period : {23.5, 50.0, 97.3, 112.0, 150.0, 250.0}) {
        const Block tone = sine(period, 0.6f);
        // Starts at a value no period can have, so a call that returns true without writing its
        // result fails below.
        float found = -1.0f;
        float strength = 0.0f;
        ASSERT_TRUE(estimateAudioPeriod(tone.data(), found, strength)) << period;
        // The highest peak from the first negative lag on: a whole multiple of the period.
        const double multiple = std::max(1.0, std::round(found / period));
        // The tolerance is one sample on the whole lag, not per period. For a period of 23.5 a
        // result of 47.2 is taken as two periods, 47, and passes with an error of 0.2.
        EXPECT_NEAR(found, multiple * period, 1.0) << period;
        EXPECT_LE(found, 400.5f);
        EXPECT_GT(strength, 0.9f) << period;
    }
    // A constant offset matches itself at every lag, yet it has no period and must be refused just
    // as silence is.
    for (const Block& flat : {kSilence, constant(0.7f)}) {
        // Marker values: after a refusal the period must still be 77, so a caller keeps its last
        // one, while the strength must have been overwritten with 0.
        float period = 77.0f;
        float strength = 5.0f;
        EXPECT_FALSE(estimateAudioPeriod(flat.data(), period, strength));
        EXPECT_EQ(period, 77.0f);  // kept
        EXPECT_EQ(strength, 0.0f);
    }
    // A period far beyond the lags never turns the correlation negative in time.
    const Block slow = sine(4000.0, 0.6f);
    Block centred = slow;
    float period = 77.0f, strength = 1.0f;
    // Fails only if the call succeeds and also reports a strong period below 400. The block holds
    // about a quarter of one wave, 1024 of 4000 samples, so a refusal, a weak result or a long one
    // is acceptable.
    EXPECT_FALSE(estimateAudioPeriod(centred.data(), period, strength) && period < 400.0f && strength > 0.5f);
}

// ---- Pendulum

struct PendulumRun {
    AudioPendulumState state;
    // Carries on from one run to the next, so consecutive runs form one unbroken timeline with
    // steps of 1/30.
    float t = 0.0f;
    void run(float seconds, const Block& spectrum, const Block& history, float swing = 1.0f, float pendulums = 15.0f) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i) {
            t += 1.0f / 30.0f;
            state.update(t, 1.0f / 30.0f, spectrum.data(), history.data(), 1.0f, swing, 1.0f, pendulums);
        }
    }
};

// Values that approach their rest get a tolerance; kickEnv, sparkle and live are compared exactly,
// as silence must leave them at 0. The resting swing scales with the control: 0.3 x 2 = 0.6 at the
// highest setting.
TEST(AudioPendulumState, SilenceSettlesEveryFollowerAtItsRest) {
    for (float swing : {0.5f, 1.0f, 2.0f}) {
        PendulumRun r;
        r.run(40.0f, kSilence, kSilence, swing);
        EXPECT_NEAR(r.state.swing, 0.3f * swing, 0.01f) << swing;
        EXPECT_NEAR(r.state.rate, 0.9f, 0.001f);
        EXPECT_NEAR(r.state.warmth, 0.0f, 0.001f);
        EXPECT_NEAR(r.state.orbit, -0.25f, 0.01f);
        EXPECT_EQ(r.state.kickEnv, 0.0f);
        EXPECT_EQ(r.state.sparkle, 0.0f);
        EXPECT_EQ(r.state.live, 0.0f);
    }
}

TEST(AudioPendulumState, CountIsRoundedAndClamped) {
    const std::vector<std::pair<float, float>> cases = {{3, 4},   {25, 20}, {6.5f, 7},  {6.4f, 6},
                                                        {15, 15}, {NAN, 4}, {1e30f, 20}};
    for (const auto& [pendulums, count] : cases) {
        AudioPendulumState s;
        // One update with a step of 0 is enough, so the count has to take effect at once and not
        // glide there. NaN must end at the lower limit of 4.
        s.update(1.0f, 0.0f, kSilence.data(), kSilence.data(), 1.0f, 1.0f, 1.0f, pendulums);
        EXPECT_EQ(s.count, count) << pendulums;
        EXPECT_TRUE(std::isfinite(s.align));
    }
}

TEST(AudioPendulumState, AtPhaseZeroAllAlignAndLengthsAreGraded) {
    AudioPendulumState s;
    s.update(1.0f, 0.0f, kSilence.data(), kSilence.data(), 1.0f, 1.0f, 1.0f, 15.0f);
    EXPECT_FLOAT_EQ(s.align, 1.0f);
    EXPECT_FLOAT_EQ(s.lengths[0], 1.75f);
    // The rate of a pendulum goes with one over the square root of its length, so this one, at
    // about 0.804, swings 59/40 = 1.475 times as fast as the first. It is checked although the
    // count is 15: the lengths are filled beyond the count.
    EXPECT_FLOAT_EQ(s.lengths[19], 1.75f * (40.0f / 59.0f) * (40.0f / 59.0f));
    for (float a : s.angles) EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(s.phase, 0.0);  // dt 0: the clock does not move
}

// A kick fires on the rising crossing of 0.5, at most once per 0.3 time units.
TEST(AudioPendulumState, KicksPunchTheSpringOnlyWhenFarEnoughApart) {
    struct Case {
        float gap;
        bool kicks;
    };
    for (const Case& c : std::vector<Case>{{0.1f, false}, {0.29f, false}, {0.31f, true}, {2.0f, true}}) {
        AudioPendulumState s;
        const Block history = constant(0.5f);
        // Setting the envelope back to 0 makes the next kick a rising crossing again; without that
        // a second strike could not fire whatever the gap. The step of 0 keeps the spring from
        // moving between strikes, so the velocities simply add: 0.55, then 1.1.
        auto strike = [&](float t) {
            s.kickEnv = 0.0f;
            s.rmsAvg = 0.01f;  // the level jumps fiftyfold: the kick target is 1
            s.update(t, 0.0f, kLoud.data(), history.data(), 1.0f, 1.0f, 1.0f, 15.0f);
        };
        strike(10.0f);
        EXPECT_EQ(s.lastKickTime, 10.0f);
        EXPECT_FLOAT_EQ(s.swingVelocity, 0.55f);
        // The gaps of 0.29 and 0.31 enclose the limit closely. A refused kick must also leave
        // lastKickTime alone, or a run of early kicks would keep pushing the next permitted one
        // away.
        strike(10.0f + c.gap);
        EXPECT_EQ(s.lastKickTime, c.kicks ? 10.0f + c.gap : 10.0f) << c.gap;
        EXPECT_FLOAT_EQ(s.swingVelocity, c.kicks ? 1.1f : 0.55f) << c.gap;
    }
}

// ---- Phase portrait

TEST(AudioPhasePortraitState, FiguresChangeEveryTwentyUnitsInsideADip) {
    struct Case {
        float t;
        int row;
        float gain;  // -1: not checked
    };
    // The row is 3 plus the segment, and the change comes at 0.875 of a segment, not at its end:
    // 17.5 / 20 = 0.875 already selects row 4, with the gain at 0 to hide the switch. At 45 the
    // segment is 2 and the fraction 0.25, so row 5.
    const std::vector<Case> cases = {
        {0.0f, 3, 1.0f},  {10.0f, 3, 1.0f}, {16.0f, 3, 1.0f}, {17.4f, 3, -1.0f},
        {17.5f, 4, 0.0f}, {19.5f, 4, 1.0f}, {20.0f, 4, 1.0f}, {45.0f, 5, 1.0f},
    };
    for (const Case& c : cases) {
        const double s = std::floor(c.t / 20.0);
        const float f = static_cast<float>(c.t / 20.0 - s);
        const long long segment = static_cast<long long>(s);
        EXPECT_EQ(AudioPhasePortraitState::figureRow(f < 0.875f ? segment : segment + 1), c.row) << c.t;
        AudioPhasePortraitState state;
        // A step of 0 on a new state shows that the gain follows from the time alone and needs no
        // earlier frames.
        state.update(c.t, 0.0f, kSilence.data(), kSilence.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        if (c.gain >= 0.0f) {
            EXPECT_NEAR(state.figureGain, c.gain, 1e-4f) << c.t;
        }
    }
    // The remainder of a negative number is negative in C++, so a row taken from it directly would
    // lie before the first.
    EXPECT_EQ(AudioPhasePortraitState::figureRow(-1), 2);  // never negative
}

TEST(AudioPhasePortraitState, StrobeFiresOneFrameAndNotAgainWithinTheGuard) {
    struct Case {
        float gap;
        bool strobes;
    };
    for (const Case& c : std::vector<Case>{{0.2f, false}, {0.44f, false}, {0.46f, true}}) {
        AudioPhasePortraitState s;
        const Block history = constant(0.5f);
        auto strike = [&](float t) {
            s.kickEnv = 0.0f;
            s.rmsAvg = 0.01f;
            s.update(t, 0.0f, kLoud.data(), history.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        };
        strike(5.0f);
        EXPECT_EQ(s.strobe, 1.0f);
        EXPECT_FLOAT_EQ(s.flashNow, 0.5f);
        // Calls update directly, without the resets in strike: the envelope is still up, so there
        // is no new crossing. The flash of the frame before moves into flashPrev.
        s.update(5.01f, 0.0f, kLoud.data(), history.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(s.strobe, 0.0f);  // one frame only
        EXPECT_FLOAT_EQ(s.flashPrev, 0.5f);
        // The gap counts from the first strike at 5.0, not from the update at 5.01. The cases
        // place the guard between 0.44 and 0.46.
        strike(5.0f + c.gap);
        EXPECT_EQ(s.strobe, c.strobes ? 1.0f : 0.0f) << c.gap;
    }
}

TEST(AudioPhasePortraitState, SilenceShowsNoPortraitAndAToneClosesItsLoop) {
    AudioPhasePortraitState quiet;
    float t = 0.0f;
    for (int i = 0; i < 60; ++i)
        quiet.update(t += 1.0f / 30.0f, 1.0f / 30.0f, kSilence.data(), kSilence.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(quiet.periodicity, 0.0f);
    EXPECT_EQ(quiet.portraitGain, 0.0f);
    for (float v : quiet.embedPts) EXPECT_EQ(v, 0.0f);
    // With no period found in silence, the starting value of 112 has to remain.
    EXPECT_EQ(quiet.period, 112.0f);

    AudioPhasePortraitState tone;
    // Spectrum and waveform are injected independently: kLoud supplies the presence, and this tone
    // supplies the shape the portrait is made from.
    const Block wave = sine(112.0, 0.5f);
    t = 0.0f;
    for (int i = 0; i < 60; ++i)
        tone.update(t += 1.0f / 30.0f, 1.0f / 30.0f, kLoud.data(), wave.data(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(tone.periodicity, 0.9f);
    EXPECT_NEAR(tone.closure, 1.0f, 0.05f);
    EXPECT_GT(tone.portraitGain, 0.85f);
    // The largest coordinate by magnitude. A portrait shrunk to a point could still report a high
    // gain, so its size is checked separately.
    float extent = 0.0f;
    for (float v : tone.embedPts) extent = std::max(extent, std::fabs(v));
    EXPECT_GT(extent, 0.05f);
}

TEST(AudioPhasePortraitState, ABeamAtSpeedZeroCollapsesOntoOnePoint) {
    AudioPhasePortraitState s;
    s.update(3.0f, 1.0f / 30.0f, kSilence.data(), kSilence.data(), 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    // The points lie as two passes of 29 with three coordinates each. Every point is compared with
    // the first of its own pass: pass 1, point 1, coordinate 2 is element 92, held against element
    // 89. The two passes are not compared with each other.
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 1; j < 29; ++j)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(s.beamPts[(pass * 29 + j) * 3 + c], s.beamPts[pass * 29 * 3 + c]);
}

// ---- Rain

TEST(AudioRainShapes, FlashPulseAndSoftBandWindow) {
    // The pulse rises to 1 at 0.12 and then decays with a time constant of 0.25: (0.37 - 0.12) /
    // 0.25 = 1 gives exp(-1), and (10 - 0.12) / 0.25 = 39.52. Before 0 it must be 0.
    const std::vector<std::pair<float, float>> flashes = {{-0.1f, 0.0f},
                                                          {0.0f, 0.0f},
                                                          {0.06f, 0.5f},
                                                          {0.12f, 1.0f},
                                                          {0.37f, std::exp(-1.0f)},
                                                          {10.0f, std::exp(-39.52f)}};
    for (const auto& [x, y] : flashes) EXPECT_NEAR(flashPulse(x), y, 1e-6f) << x;
    struct Window {
        float x, lo, hi, w, value;
    };
    // The edges at 60 and 120 are the half-way points of the ramps, and 10 outside them, more than
    // the width of 4, nothing remains.
    for (const Window& c : std::vector<Window>{{100, 60, 120, 4, 1},
                                               {60, 60, 120, 4, 0.5f},
                                               {120, 60, 120, 4, 0.5f},
                                               {50, 60, 120, 4, 0},
                                               {130, 60, 120, 4, 0}})
        EXPECT_NEAR(softBandWindow(c.x, c.lo, c.hi, c.w), c.value, 1e-6f) << c.x;
}

// No time is passed in, since the state advances its own clock by each step. Controls have to be
// set before run; a length that is not a whole number of frames is cut down.
struct RainRun {
    AudioRainState state;
    AudioRainState::Controls controls;
    void run(float seconds, const Block& spectrum = kSilence, const Block& history = kSilence) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i)
            state.update(1.0f / 30.0f, spectrum.data(), history.data(), controls);
    }
};

TEST(AudioRainState, ForcedScenesTakeOverWhileTheRouteDecidesOtherwise) {
    struct Case {
        int scene;
        float routePos;
        std::array<float, 4> weights;  // downtown, residential, highway, tunnel
    };
    // Scenes 1 to 4 force the weights in the order given above, and 0 leaves the choice to the
    // route: position 20 is downtown, 100 residential, 150 highway and 184 tunnel.
    const std::vector<Case> cases = {
        {2, 10.0f, {0, 1, 0, 0}},  {3, 100.0f, {0, 0, 1, 0}}, {4, 10.0f, {0, 0, 0, 1}},
        {1, 180.0f, {1, 0, 0, 0}}, {0, 100.0f, {0, 1, 0, 0}}, {0, 150.0f, {0, 0, 1, 0}},
        {0, 184.0f, {0, 0, 0, 1}}, {0, 20.0f, {1, 0, 0, 0}},  {9, 10.0f, {0, 0, 0, 1}},  // out of range: treated as 4
    };
    for (const Case& c : cases) {
        RainRun r;
        r.controls.scene = c.scene;
        r.controls.driveSpeed = 0.0f;  // the route halts where it is put
        r.state.routePos = c.routePos;
        // Long enough for the cross-fade to come within 0.01 of its end; the weights do not jump
        // when a scene is chosen.
        r.run(12.0f);
        const std::array<float, 4> got = {r.state.wDown, r.state.wRes, r.state.wHwy, r.state.wTun};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.weights[i], 0.01f) << c.scene << " at " << c.routePos << " weight " << i;
        EXPECT_NEAR(got[0] + got[1] + got[2] + got[3], 1.0f, 1e-5f);
    }
    RainRun atStop;
    atStop.controls.driveSpeed = 0.0f;
    atStop.state.routePos = 100.0f;
    atStop.run(12.0f);
    EXPECT_NEAR(atStop.state.sigRed, 1.0f, 0.01f);  // the second red light of the cycle
    EXPECT_NEAR(atStop.state.sigGreen, 0.0f, 0.01f);
}

TEST(AudioRainState, StandingStillOnlyTheDropsMove) {
    RainRun r;
    r.controls.driveSpeed = 0.0f;
    r.run(10.0f);
    // Compared exactly: at speed 0 each of the 300 steps must add nothing at all, not merely
    // little.
    EXPECT_EQ(r.state.routePos, 0.0f);
    EXPECT_EQ(r.state.offFar, 0.0f);
    EXPECT_EQ(r.state.offNear, 0.0f);
    EXPECT_NEAR(r.state.offCar, 0.12f * 10.0f, 0.01f);  // the car layer keeps a crawl
    EXPECT_NEAR(r.state.dropClock, 0.22f * 10.0f, 0.01f);
    // No audio: the drive settles at 0.3, nothing kicks.
    EXPECT_NEAR(r.state.rainDrive, 0.3f, 0.001f);
    EXPECT_EQ(r.state.kickEnv, 0.0f);
    EXPECT_EQ(r.state.highLvl, 0.0f);
}

TEST(AudioRainState, LightningKeepsItsScheduleAndEachStrikeIsReproducible) {
    struct Case {
        float lightning;
        int strikesIn30s;  // -1: at least one
    };
    // A control of 0.005 counts as off just like 0, so the schedule has to ignore very small
    // amounts.
    for (const Case& c : std::vector<Case>{{0.0f, 0}, {0.005f, 0}, {0.3f, -1}, {1.0f, -1}}) {
        RainRun r;
        r.controls.lightning = c.lightning;
        r.run(5.9f);
        EXPECT_EQ(r.state.strikeCount, 0) << c.lightning;  // none before the clock reaches 6
        r.run(24.1f);
        if (c.strikesIn30s >= 0) {
            EXPECT_EQ(r.state.strikeCount, c.strikesIn30s) << c.lightning;
        } else {
            EXPECT_GE(r.state.strikeCount, 1) << c.lightning;
        }
    }
    // Two new states whose clocks differ must draw the same strike, so the choice may not depend
    // on the time. The wait until the next strike is therefore compared relative to each clock.
    AudioRainState a, b;
    a.clock = 3.0;
    b.clock = 50.0;
    a.strike(0.5f);
    b.strike(0.5f);
    EXPECT_EQ(a.flashX, b.flashX);
    EXPECT_EQ(a.strikeStrength, b.strikeStrength);
    EXPECT_EQ(a.nextStrikeTime - a.clock, b.nextStrikeTime - b.clock);
    EXPECT_GE(a.flashX, -0.8f);
    EXPECT_LE(a.flashX, 0.8f);
    EXPECT_GE(a.strikeStrength, 0.55f);
    EXPECT_LE(a.strikeStrength, 1.0f);
}

TEST(AudioRainState, HeadlightSweepsNeedAGapAfterTheLast) {
    struct Case {
        float gap;
        bool sweeps;
    };
    for (const Case& c : std::vector<Case>{{0.5f, false}, {1.5f, false}, {2.0f, true}}) {
        RainRun r;
        const Block history = constant(0.5f);
        // Both the envelope and its previous value go back to 0, so that the update sees a rising
        // kick each time, and the low average makes the loud block a jump.
        auto kick = [&]() {
            r.state.kickEnv = 0.0f;
            r.state.previousKick = 0.0f;
            r.state.rmsAvg = 0.01f;
            r.state.seeded = true;
            r.state.update(1.0f / 30.0f, kLoud.data(), history.data(), r.controls);
        };
        kick();
        const double first = r.state.lastSweepTime;
        EXPECT_NEAR(first, 1.0 / 30.0, 1e-6);
        // One frame is taken off because the second kick advances the clock by a frame itself,
        // which puts the two kicks about the stated gap apart.
        r.run(c.gap - 1.0f / 30.0f);
        kick();
        EXPECT_EQ(r.state.lastSweepTime != first, c.sweeps) << c.gap;
    }
}

TEST(AudioRainState, BladesFollowTheClampedCount) {
    // The count is limited to 4 to 8, so 2 settles at 4 and 12 at 8. Unlike the number of
    // pendulums it glides there, hence the five seconds.
    for (const auto& [asked, settles] : std::vector<std::pair<int, float>>{{2, 4}, {6, 6}, {12, 8}}) {
        RainRun r;
        r.controls.apertureBlades = asked;
        r.run(5.0f);
        EXPECT_NEAR(r.state.blades, settles, 0.01f) << asked;
    }
}

// ---- Silk

TEST(AudioSilkState, SilenceSettlesTheLevelsBySensitivity) {
    for (const auto& [sensitivity, level] :
         std::vector<std::pair<float, float>>{{0.0f, 0.15625f}, {1.0f, 0.0f}, {2.0f, 0.0f}}) {
        AudioSilkState s;
        // 1800 steps, a full minute, so that even the slow follower has come to rest.
        for (int i = 0; i < 30 * 60; ++i) s.update(1.0f / 30.0f, kSilence.data(), kSilence.data(), sensitivity);
        EXPECT_NEAR(s.midLevel, level, 1e-3f) << sensitivity;
        EXPECT_NEAR(s.highLevel, level, 1e-3f) << sensitivity;
        // An exact comparison: the slow follower must stop at this lower limit and not go on
        // falling towards 0.
        EXPECT_EQ(s.midSlow, 0.001f);
        EXPECT_EQ(s.kickLevel, 0.0f);
    }
}

TEST(AudioSilkState, SteadyBandsSitAtTheMiddleAndKicksRiseFasterThanTheyFall) {
    AudioSilkState s;
    for (int i = 0; i < 90; ++i) s.update(1.0f / 30.0f, kLoud.data(), kSilence.data(), 1.0f);
    EXPECT_FLOAT_EQ(s.midLevel, 0.5f);
    EXPECT_FLOAT_EQ(s.highLevel, 0.5f);

    AudioSilkState k;
    // A very low running average makes the loud block that follows count as a full kick.
    k.rmsAvg = 0.01f;
    const Block loudHistory = constant(0.5f);
    k.update(0.06f, kLoud.data(), loudHistory.data(), 1.0f);
    // A single step of 0.06 must already give the exponential result, about 0.632, so the rise
    // does not depend on how the time is cut into frames.
    EXPECT_NEAR(k.kickLevel, 1.0f - std::exp(-1.0f), 1e-4f);  // one attack time constant
    const float peak = k.kickLevel;
    k.update(0.25f, kSilence.data(), kSilence.data(), 1.0f);
    // One step of 0.25 leaves 0.632 x 0.368, about 0.233. The fall is thus roughly four times
    // slower than the rise.
    EXPECT_NEAR(k.kickLevel, peak * std::exp(-1.0f), 1e-4f);  // one decay time constant
}

}  // namespace
}  // namespace halcyra::test
