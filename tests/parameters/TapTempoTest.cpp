#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/parameters/TapTempoEstimator.h"

namespace {
void tapAll(TapTempoEstimator& estimator, std::initializer_list<double> times) {
    for (double t : times) estimator.addTap(t);
}
// Ten taps exactly 0.5 s apart, the last at 4.5 s.
void tapSteady(TapTempoEstimator& estimator) {
    for (int i = 0; i < 10; ++i) estimator.addTap(0.5 * i);
}
}  // namespace

TEST(TapTempo, SecondTapGivesTheTempoAndALongPauseStartsANewList) {
    TapTempoEstimator estimator;
    estimator.addTap(10.0);
    EXPECT_FALSE(estimator.valid);
    estimator.addTap(10.5);
    ASSERT_TRUE(estimator.valid);
    EXPECT_DOUBLE_EQ(estimator.bpm, 120.0);
    EXPECT_DOUBLE_EQ(estimator.lastBeatTime, 10.5);

    TapTempoEstimator fresh;
    fresh.addTap(1.0);
    fresh.addTap(3.1);  // 2.1 s later, before any estimate: longer than max(2.5 * 0.5, 2) s
    EXPECT_EQ(fresh.taps, std::vector<double>{3.1});
    EXPECT_FALSE(fresh.valid);
}

TEST(TapTempo, MissedBeatKeepsTheTempoAndAWildTapIsDropped) {
    TapTempoEstimator missed;
    tapAll(missed, {0.0, 0.5, 1.5, 2.0});
    ASSERT_TRUE(missed.valid);
    EXPECT_EQ(missed.beatIndices, (std::vector<double>{0, 1, 3, 4}));
    EXPECT_NEAR(missed.bpm, 120.0, 1e-9);

    // One tap 0.2 s late: beyond 0.2 of the period from the line, so the fit leaves it out.
    TapTempoEstimator wild;
    tapAll(wild, {0.0, 0.5, 1.0, 1.5, 2.2, 2.5});
    ASSERT_TRUE(wild.valid);
    EXPECT_NEAR(wild.bpm, 120.0, 1e-9);
    EXPECT_NEAR(wild.lastBeatTime, 2.5, 1e-9);
    EXPECT_EQ(wild.tapCount, 6);
}

TEST(TapTempo, TapsTooCloseToThePreviousAreIgnored) {
    TapTempoEstimator estimator;
    estimator.addTap(1.0);
    estimator.addTap(1.15);  // no tempo yet: closer than 0.2 s
    EXPECT_EQ(estimator.taps.size(), 1u);
    estimator.addTap(1.5);
    ASSERT_NEAR(estimator.bpm, 120.0, 1e-9);
    estimator.addTap(1.67);  // within 0.35 * 0.5 s = 0.175 s
    EXPECT_EQ(estimator.taps.size(), 2u);
    estimator.addTap(1.68);  // just outside: counted (and a new estimate)
    EXPECT_EQ(estimator.taps.size(), 3u);
}

TEST(TapTempo, DriftRestartsFromTheLastTwoTaps) {
    // Early by 0.1 s: the three taps before it lie on the line (below it, r = 0), the newest is
    // far beyond the limit, so the list restarts and the tap reads 150 BPM at once.
    TapTempoEstimator early;
    tapSteady(early);
    early.addTap(4.9);
    ASSERT_TRUE(early.valid);
    EXPECT_EQ(early.taps, (std::vector<double>{4.5, 4.9}));
    EXPECT_NEAR(early.bpm, 150.0, 1e-6);

    // Slower taps pull the estimate down a little until the fourth late tap restarts at 100 BPM.
    TapTempoEstimator slower;
    tapSteady(slower);
    double t = 4.5;
    for (int late = 1; late <= 3; ++late) {
        slower.addTap(t += 0.6);
        EXPECT_LT(slower.bpm, 120.0) << late;
        EXPECT_GT(slower.bpm, 105.0) << late;
        EXPECT_GT(slower.taps.size(), 10u) << late;
    }
    slower.addTap(t += 0.6);
    EXPECT_EQ(slower.taps.size(), 2u);
    EXPECT_NEAR(slower.bpm, 100.0, 1e-6);
}

TEST(TapTempo, SeventeenthTapDropsTheFirst) {
    TapTempoEstimator estimator;
    for (int i = 0; i < 17; ++i) estimator.addTap(0.5 * i);
    ASSERT_EQ(estimator.taps.size(), TapTempoEstimator::kMaxTaps);
    EXPECT_DOUBLE_EQ(estimator.taps.front(), 0.5);
    EXPECT_EQ(estimator.tapCount, 16);
    EXPECT_NEAR(estimator.bpm, 120.0, 1e-9);
}

TEST(TapTempo, ClearKeepsTheFittedLine) {
    TapTempoEstimator estimator;
    tapAll(estimator, {0.0, 0.4, 0.8});
    estimator.clear();
    EXPECT_TRUE(estimator.taps.empty());
    EXPECT_FALSE(estimator.valid);
    EXPECT_EQ(estimator.bpm, 0.0);
    EXPECT_EQ(estimator.tapCount, 0);
    EXPECT_NEAR(estimator.period, 0.4, 1e-9);
}
